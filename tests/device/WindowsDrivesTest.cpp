// The Windows platform layer against real drive letters. CI runs it under
// Wine with letters mapped to folders (see .ci/device-windows.sh):
//   HARIX_WINE_REMOVABLE        a removable drive that holds the dumper's files
//   HARIX_WINE_REMOVABLE_LABEL  its volume label
//   HARIX_WINE_EMPTY_REMOVABLE  a removable drive with no identity file, below the dumper
//   HARIX_WINE_FIXED            a fixed disk with an identity file, below the dumper
//   HARIX_WINE_LOW              a removable drive under A: to C:, with an identity file
// Without them the test is skipped.
#include "DeviceTestSupport.h"

#include "device/platform/Platform.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

class WindowsDrivesTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        removable = env("HARIX_WINE_REMOVABLE");
        label = env("HARIX_WINE_REMOVABLE_LABEL");
        emptyRemovable = env("HARIX_WINE_EMPTY_REMOVABLE");
        fixed = env("HARIX_WINE_FIXED");
        low = env("HARIX_WINE_LOW");
        if (removable.empty() || emptyRemovable.empty() || fixed.empty() || low.empty())
            GTEST_SKIP() << "no drive letters mapped for this test (HARIX_WINE_* unset)";
        for (const std::string &drive : {removable, fixed, low})
            writeBytes(fs::u8path(drive) / kDriverFileName, identityFile("ID-" + drive.substr(0, 1)));
        fs::remove(fs::u8path(emptyRemovable) / kDriverFileName);
    }
    void TearDown() override
    {
        if (!removable.empty()) {
            std::error_code ignored;
            for (const std::string &drive : {removable, fixed, low})
                fs::remove(fs::u8path(drive) / kDriverFileName, ignored);
            fs::remove(fs::u8path(removable) / kCommandFileName, ignored);
        }
        DeviceTest::TearDown();
    }

    std::string removable, label, emptyRemovable, fixed, low;
};

TEST_F(WindowsDrivesTest, DriveQueries)
{
    const std::vector<std::string> drives = platform::listDrives();
    auto listed = [&](const std::string &d) { return std::find(drives.begin(), drives.end(), d) != drives.end(); };
    EXPECT_TRUE(listed(removable));
    EXPECT_TRUE(listed(emptyRemovable));
    EXPECT_TRUE(listed(fixed));
    EXPECT_FALSE(listed(low)) << "the scan starts at D:";
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));

    EXPECT_TRUE(platform::isRemovableDrive(removable));
    EXPECT_TRUE(platform::isRemovableDrive(emptyRemovable));
    EXPECT_FALSE(platform::isRemovableDrive(fixed));

    std::string got;
    ASSERT_TRUE(platform::driveVolumeLabel(removable, got));
    EXPECT_EQ(got, label);
}

TEST_F(WindowsDrivesTest, TheScanFindsTheRemovableDumper)
{
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, removable);
    EXPECT_EQ(std::string(CurrentDevice.volumeLabel), label);
    EXPECT_EQ(std::string(CurrentDevice.identity), "ID-" + removable.substr(0, 1));

    // The device files are reached on that drive.
    ASSERT_EQ(writeByteLane(0xFFFF, 0), 512);
    const std::vector<uint8_t> sector = readBytes(fs::u8path(removable) / kCommandFileName);
    ASSERT_EQ(sector.size(), 512u);
    EXPECT_EQ(sector[510], 0xF7);
    EXPECT_EQ(sector[511], 0x9E);

    // The remembered letter is re-tested; once it is gone the drive is forgotten.
    ASSERT_EQ(findDevice(CurrentDevice.driveLetter), 1);
    fs::remove(fs::u8path(removable) / kDriverFileName);
    EXPECT_EQ(findDevice(CurrentDevice.driveLetter), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, "");
    EXPECT_EQ(findDevice(""), 0) << "the fixed disk and the drive below D: are never taken";
}

TEST_F(WindowsDrivesTest, AFixedFolderNeedNotBeRemovable)
{
    setFixedDrive(fixed);
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, fixed);
    EXPECT_EQ(std::string(CurrentDevice.identity), "ID-" + fixed.substr(0, 1));
}

} // namespace
