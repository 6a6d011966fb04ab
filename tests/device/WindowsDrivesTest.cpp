// The Windows platform layer against real drive letters. CI runs it under
// Wine with letters mapped to folders (see .ci/device-windows.sh):
//   HARIX_WINE_REMOVABLE        a removable drive that holds the dumper's files
//   HARIX_WINE_REMOVABLE_LABEL  its volume label
//   HARIX_WINE_EMPTY_REMOVABLE  a removable drive with no identity file, below the dumper
//   HARIX_WINE_FIXED            a fixed disk with an identity file, below the dumper
//   HARIX_WINE_LOW              a removable drive under A: to C:, with an identity file
// Without them the test is skipped. The rest runs on folders of the temporary folder.
#include "DeviceTestSupport.h"

#include "device/AlignedBuffer.h"
#include "device/DeviceLock.h"
#include "device/platform/Platform.h"
#include "device/platform/WindowsCalls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// The two calls fail, and the right error says why, until the guard goes.
class FailingCalls {
public:
    FailingCalls()
    {
        platform::windowsCalls().setFilePointerEx = [](HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) -> BOOL {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return FALSE;
        };
        platform::windowsCalls().flushFileBuffers = [](HANDLE) -> BOOL {
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        };
    }
    ~FailingCalls() { platform::windowsCalls() = saved_; }
    FailingCalls(const FailingCalls &) = delete;
    FailingCalls &operator=(const FailingCalls &) = delete;

private:
    platform::WindowsCalls saved_ = platform::windowsCalls();
};

class WindowsPlatformTest : public DeviceTest {
protected:
    TempFolder folder;
};

TEST_F(WindowsPlatformTest, AFailedSeekOrFlushFailsTheTransfer)
{
    const fs::path data = folder.path() / "DATA.BIN";
    const std::vector<uint8_t> image = patternBytes(8192);
    writeBytes(data, image);
    const std::string readPath = data.u8string();
    const std::string writePath = (folder.path() / "OUT.BIN").u8string();
    const std::vector<uint8_t> sector(512, 3);
    AlignedBuffer block(4096);
    {
        FailingCalls failing;
        EXPECT_EQ(platform::readUnbuffered(readPath.c_str(), block.data(), 4096, 4096), -1);
        EXPECT_EQ(readAligned(readPath.c_str(), block.data(), 4096, 4096), 0);
        EXPECT_EQ(readAligned(readPath.c_str(), block.data(), 16, 0), 0);
        EXPECT_EQ(platform::writeFileSynced(writePath.c_str(), sector.data(), 512, true), -1);
        EXPECT_EQ(writeWholeFile(writePath.c_str(), sector.data(), 512), 0);
    }
    // The same transfers with the system's own calls.
    ASSERT_EQ(readAligned(readPath.c_str(), block.data(), 4096, 4096), 4096);
    EXPECT_EQ(0, std::memcmp(block.data(), image.data() + 4096, 4096));
    EXPECT_EQ(writeWholeFile(writePath.c_str(), sector.data(), 512), 512);
    EXPECT_EQ(readBytes(fs::u8path(writePath)), sector);
}

TEST_F(WindowsPlatformTest, DevicesAreNotDeviceFiles)
{
    const std::vector<uint8_t> sector(512, 3);
    AlignedBuffer block(4096);
    EXPECT_EQ(readAligned("NUL", block.data(), 16, 0), 0);
    EXPECT_EQ(writeWholeFile("NUL", sector.data(), 512), 0);
}

// Only a file on a disk is replaced by a save: a device (NUL in any folder,
// \\.\NUL) or a folder is refused by the check before a dump, by the check
// of a report's place and by the save itself, and nothing is left beside it.
TEST_F(WindowsPlatformTest, OnlyAFileOnADiskIsReplaced)
{
    const std::vector<uint8_t> data = patternBytes(3000);
    const fs::path taken = folder.path() / "taken";
    ASSERT_TRUE(fs::create_directory(taken));
    for (const std::string &path :
         {std::string("NUL"), std::string("\\\\.\\NUL"), (folder.path() / "NUL").u8string(), taken.u8string()}) {
        SCOPED_TRACE(path);
        std::string checked, replaceable, saved;
        EXPECT_FALSE(checkSaveTarget(path, Existing::Replace, &checked));
        EXPECT_FALSE(checkReplaceable(path, &replaceable));
        EXPECT_FALSE(saveFileSafely(path, data.data(), data.size(), &saved));
        for (const std::string &why : {checked, replaceable, saved})
            EXPECT_NE(why.find(path + ": it is a "), std::string::npos) << why;
    }
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"taken"});

    const fs::path file = folder.path() / "game.md";
    writeBytes(file, {1, 2, 3});
    std::string error;
    EXPECT_TRUE(checkReplaceable(file.u8string(), &error)) << error;
    ASSERT_TRUE(saveFileSafely(file.u8string(), data.data(), data.size(), &error)) << error;
    EXPECT_EQ(readBytes(file), data);
}

TEST_F(WindowsPlatformTest, ADumperFolderWithAnyCharactersInItsName)
{
    const fs::path drive = folder.path() / fs::u8path("dr\xC3\xAFve-\xC3\xBC \xE5\x90\x8D");
    ASSERT_TRUE(fs::create_directory(drive));
    writeBytes(drive / kDriverFileName, identityFile("HARIX-UTF8"));
    const std::vector<uint8_t> image = patternBytes(0x10000);
    writeBytes(drive / kDumpFileName, image);

    setFixedDrive(drive.u8string());
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(std::string(CurrentDevice.identity), "HARIX-UTF8");
    uint8_t bytes[16] = {};
    ASSERT_EQ(readDumpFile(0x123, bytes, 16), 16);
    EXPECT_EQ(0, std::memcmp(bytes, image.data() + 0x123, 16));
    AlignedBuffer block(8192);
    ASSERT_EQ(readDumpFile(0x2000, block.data(), 8192), 8192);
    EXPECT_EQ(0, std::memcmp(block.data(), image.data() + 0x2000, 8192));

    ASSERT_EQ(writeByteLane(0xFFFF, 0), 512);
    const std::vector<uint8_t> sector = readBytes(drive / kCommandFileName);
    ASSERT_EQ(sector.size(), 512u);
    EXPECT_EQ(sector[510], 0xF7);
    EXPECT_EQ(sector[511], 0x9E);

    std::string label = "unchanged";
    EXPECT_TRUE(platform::driveVolumeLabel(drive.u8string(), label));
    EXPECT_NE(label, "unchanged");
    const std::string identity = driveMountIdentity(drive.u8string());
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(identity, driveMountIdentity(folder.drive())) << "one volume";
    EXPECT_EQ(driveMountIdentity((drive / "missing").u8string()), "");
    const DeviceLock lock(drive.u8string());
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(DeviceLock(drive.u8string()).state(), DeviceLock::State::Busy);
}

} // namespace
