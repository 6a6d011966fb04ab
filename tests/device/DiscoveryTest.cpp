// Discovery through a replaceable drive list: the system's own queries are
// covered by the platform tests.
#include "DeviceTestSupport.h"

#include "device/DeviceLock.h"

#include <cstring>
#include <map>

namespace {

// Runs drive discovery against a made-up drive list whose roots are real folders, so identity
// files are read from disk while the drive list, removability and labels come from lambdas. Those
// lambdas answer from the fixture's `drives` and log what was asked, which lets a test tell a scan
// from a re-test of one drive. Tests add drives, run discovery, then compare the global
// CurrentDevice and the logs. An empty argument to findDevice starts a scan, and a root re-tests
// that drive alone, unless a fixed folder is set.
struct FakeDrive {
    std::string root;
    bool removable = true;
    bool labelKnown = true;
    std::string label;
};

class DiscoveryTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base reset has to come first: it also resets the drive queries, so running it after
        // setDriveQueries would drop the fakes installed here.
        DeviceTest::SetUp();
        DriveQueries queries;
        // The lambdas hold `this` and read `drives` at call time, so a test may change a drive
        // between two discoveries. The base TearDown resets the queries before the fixture is
        // destroyed.
        queries.listDrives = [this] {
            ++listCalls;
            std::vector<std::string> roots;
            for (const FakeDrive &d : drives)
                roots.push_back(d.root);
            return roots;
        };
        queries.isRemovable = [this](const std::string &root) {
            removableAsked.push_back(root);
            // An unknown root gives a null pointer, which counts as not removable and is not
            // dereferenced.
            return find(root) && find(root)->removable;
        };
        queries.volumeLabel = [this](const std::string &root, std::string &label) {
            labelAsked.push_back(root);
            const FakeDrive *d = find(root);
            // A failed query returns before `label` is written; VolumeLabels depends on that. A
            // known but empty label is a success instead.
            if (!d || !d->labelKnown)
                return false;
            label = d->label;
            return true;
        };
        setDriveQueries(queries);
    }

    // A drive in scan order; `identity` empty: no identity file.
    std::string addDrive(const std::string &name, bool removable, const std::string &identity,
                         const std::string &label = "")
    {
        const fs::path root = folder.path() / name;
        fs::create_directory(root);
        if (!identity.empty())
            writeBytes(root / kDriverFileName, identityFile(identity));
        // An empty `label` argument turns into the folder name plus a suffix, "D" giving
        // "D-LABEL". A test that wants an unlabelled drive must clear drives[i].label afterwards.
        drives.push_back({root.u8string(), removable, true, label.empty() ? name + "-LABEL" : label});
        // Returned by value, so the caller's root stays valid when a later addDrive makes the
        // vector reallocate.
        return drives.back().root;
    }

    // The pointer refers into `drives` and is good only until the next addDrive; null means no
    // such root.
    const FakeDrive *find(const std::string &root) const
    {
        for (const FakeDrive &d : drives) {
            if (d.root == root)
                return &d;
        }
        return nullptr;
    }

    // Building a string from the char array stops at the first NUL, so the padding of the field
    // never shows up in a comparison.
    static std::string identityText() { return CurrentDevice.identity; }
    static std::string labelText() { return CurrentDevice.volumeLabel; }

    TempFolder folder;
    std::vector<FakeDrive> drives;
    int listCalls = 0;
    std::vector<std::string> removableAsked;
    std::vector<std::string> labelAsked;
};

TEST_F(DiscoveryTest, TheFirstDriveInScanOrderWins)
{
    const std::string d = addDrive("D", true, "HARIX-A");
    addDrive("E", true, "HARIX-B");
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, d);
    EXPECT_EQ(identityText(), "HARIX-A");
    EXPECT_EQ(labelText(), "D-LABEL");
}

TEST_F(DiscoveryTest, DrivesThatAreNotRemovableAreNotProbed)
{
    const std::string fixed = addDrive("D", false, "FIXED-DISK");
    const std::string e = addDrive("E", true, "HARIX-E");
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, e);
    EXPECT_EQ(identityText(), "HARIX-E");
    // The fixed disk is asked first and turned down, then the scan goes on to the next root.
    EXPECT_EQ(removableAsked, (std::vector<std::string>{fixed, e}));
    EXPECT_EQ(labelAsked, std::vector<std::string>{e}) << "the fixed disk's label is never read";
}

TEST_F(DiscoveryTest, ADriveWithoutIdentityFileIsRejected)
{
    const std::string d = addDrive("D", true, "");
    const std::string e = addDrive("E", true, "HARIX-E");
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, e);
    // Drive D is asked for its label although it has no identity file: the label query comes
    // before the identity test. E's label must then overwrite D's in the record.
    EXPECT_EQ(labelAsked, (std::vector<std::string>{d, e}));
    EXPECT_EQ(labelText(), "E-LABEL");
}

TEST_F(DiscoveryTest, TheRememberedDriveIsRetestedWithoutAScan)
{
    const std::string e = addDrive("E", true, "HARIX-OLD");
    ASSERT_EQ(findDevice(""), 1);
    ASSERT_EQ(listCalls, 1);

    // Identity and label both change on the same root, so a re-test that kept either from the
    // first discovery would fail below.
    writeBytes(fs::u8path(e) / kDriverFileName, identityFile("HARIX-NEW"));
    drives[0].label = "RENAMED";
    ASSERT_EQ(findDevice(CurrentDevice.driveLetter), 1);
    EXPECT_EQ(listCalls, 1) << "no scan";
    EXPECT_EQ(CurrentDevice.driveLetter, e);
    EXPECT_EQ(identityText(), "HARIX-NEW") << "refreshed on every discovery";
    EXPECT_EQ(labelText(), "RENAMED");
}

TEST_F(DiscoveryTest, AGoneDriveFailsWithoutAScanAndIsForgotten)
{
    const std::string e = addDrive("E", true, "HARIX-E");
    ASSERT_EQ(findDevice(""), 1);
    fs::remove(fs::u8path(e) / kDriverFileName);
    // F would satisfy a scan, so the 0 below shows that a failed re-test does not go looking for
    // another drive.
    const std::string f = addDrive("F", true, "HARIX-F");

    EXPECT_EQ(findDevice(CurrentDevice.driveLetter), 0);
    EXPECT_EQ(listCalls, 1) << "a remembered drive is only re-tested";
    EXPECT_EQ(CurrentDevice.driveLetter, "");

    // The same expression now passes an empty string, which means a scan. E is still listed first
    // but has no identity file, so F is found.
    ASSERT_EQ(findDevice(CurrentDevice.driveLetter), 1) << "the next discovery scans again";
    EXPECT_EQ(CurrentDevice.driveLetter, f);
}

TEST_F(DiscoveryTest, AFailedScanForgetsTheDrive)
{
    addDrive("D", true, "");
    const std::string e = addDrive("E", true, "");
    EXPECT_EQ(findDevice(""), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, "") << "not the last drive probed";

    // A dumper plugged in later is found.
    writeBytes(fs::u8path(e) / kDriverFileName, identityFile("LATE"));
    ASSERT_EQ(findDevice(CurrentDevice.driveLetter), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, e);
    // One scan failed and one succeeded; the second happened because the failure had left the
    // drive letter empty.
    EXPECT_EQ(listCalls, 2);
}

TEST_F(DiscoveryTest, NoDrivesAtAll)
{
    EXPECT_EQ(findDevice(""), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, "");
    EXPECT_TRUE(removableAsked.empty());
    EXPECT_EQ(findDevice(""), 0);
    EXPECT_EQ(listCalls, 2);
}

TEST_F(DiscoveryTest, IdentityBlockReadsAsText)
{
    const std::string d = addDrive("D", true, "");
    const fs::path file = fs::u8path(d) / kDriverFileName;
    struct Case {
        const char *what;
        std::vector<uint8_t> content;
        std::string identity;
    };
    // Zeros up to the block and then five letters: the file ends 5 bytes into the 16-byte block,
    // so the other 11 have to read as zeros.
    std::vector<uint8_t> shortBlock(kIdentityOffset, 0);
    shortBlock.insert(shortBlock.end(), {'A', 'B', 'C', 'D', 'E'});
    const Case cases[] = {
        {"16 characters fill the block", identityFile("HARIX-DUMPER-016"), "HARIX-DUMPER-016"},
        {"a shorter text is NUL-padded", identityFile("HX"), "HX"},
        {"a file that ends inside the block reads as zeros there", shortBlock, "ABCDE"},
        {"a file that ends before the block gives an empty identity", std::vector<uint8_t>(100, 'x'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the clearing, text left by the previous case could hide a failure or cause one,
        // such as "ABCDE" before the case that expects an empty identity.
        std::memset(CurrentDevice.identity, 0, sizeof CurrentDevice.identity);
        writeBytes(file, c.content);
        ASSERT_EQ(findDevice(""), 1);
        EXPECT_EQ(identityText(), c.identity);
        // The identity takes the first 16 bytes of the field and the 240 up to 256 must stay zero.
        // A read that ran on past the block would bring in the 0xEE bytes.
        EXPECT_EQ(std::vector<char>(CurrentDevice.identity + 16, CurrentDevice.identity + 256), std::vector<char>(240, 0));
    }
}

TEST_F(DiscoveryTest, AFailedProbeKeepsTheIdentity)
{
    addDrive("D", true, "HARIX-D");
    ASSERT_EQ(findDevice(""), 1);
    const std::string e = addDrive("E", true, "");
    // Calling the probe directly skips the clean-up in findDevice, which forgets the drive on
    // failure, so the partly updated record can be seen.
    EXPECT_EQ(probeDrive(e), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, e) << "a probe makes its drive current before testing it";
    EXPECT_EQ(identityText(), "HARIX-D");
    EXPECT_EQ(labelText(), "E-LABEL") << "the label of the last drive probed";
}

TEST_F(DiscoveryTest, VolumeLabels)
{
    const std::string d = addDrive("D", true, "HARIX-D", "FIRST");
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(labelText(), "FIRST");

    drives[0].labelKnown = false;
    // The identity file is still readable, so discovery succeeds even though the label query
    // fails.
    ASSERT_EQ(findDevice(d), 1);
    EXPECT_EQ(labelText(), "FIRST") << "a failed label query leaves the label as it was";

    drives[0].labelKnown = true;
    drives[0].label = "";
    ASSERT_EQ(findDevice(d), 1);
    EXPECT_EQ(labelText(), "") << "an unlabelled drive";

    drives[0].label = std::string(300, 'L');
    // Of the 300 characters 255 are kept, followed by the NUL.
    ASSERT_EQ(findDevice(d), 1);
    EXPECT_EQ(labelText(), std::string(255, 'L')) << "cut to the field, NUL-terminated";
}

TEST_F(DiscoveryTest, AFixedFolderReplacesTheScan)
{
    addDrive("D", true, "HARIX-D");
    const fs::path fixed = folder.path() / "emulated";
    fs::create_directory(fixed);
    writeBytes(fixed / kDriverFileName, identityFile("HARIX-EMU-1.00"));

    setFixedDrive(fixed.u8string());
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, fixed.u8string());
    EXPECT_EQ(identityText(), "HARIX-EMU-1.00");
    EXPECT_EQ(listCalls, 0);
    EXPECT_TRUE(removableAsked.empty()) << "the folder need not be a removable drive";
    // Naming the root of a valid drive makes no difference while a fixed folder is set.
    ASSERT_EQ(findDevice(drives[0].root), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, fixed.u8string());

    fs::remove(fixed / kDriverFileName);
    // D could still be found by a scan, but the fixed folder rules that out even when it has no
    // dumper.
    EXPECT_EQ(findDevice(CurrentDevice.driveLetter), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, "");
    EXPECT_EQ(listCalls, 0);

    setFixedDrive("");
    ASSERT_EQ(findDevice(""), 1);
    EXPECT_EQ(CurrentDevice.driveLetter, drives[0].root);
}

TEST_F(DiscoveryTest, ALookSeesTheDumperWithoutTouchingTheCurrentDrive)
{
    using State = DumperSighting::State;
    EXPECT_EQ(lookForDumper().state, State::NotFound) << "no drives";
    addDrive("C", false, "HARIX-FIXED");
    addDrive("D", true, "");
    EXPECT_EQ(lookForDumper().state, State::NotFound) << "fixed disks and drives without identity file";

    const std::string e = addDrive("E", true, "HARIX-E", "DUMPER");
    // Not a real root, so a look that wrote to the current drive would be noticed.
    CurrentDevice.driveLetter = "remembered";
    DumperSighting seen = lookForDumper();
    EXPECT_EQ(seen.state, State::Found);
    EXPECT_EQ(seen.drive, e);
    EXPECT_EQ(seen.label, "DUMPER");
    EXPECT_EQ(seen.identity, "HARIX-E");
    EXPECT_EQ(CurrentDevice.driveLetter, "remembered");
    EXPECT_EQ(identityText(), "") << "the record of the operations stays as it was";

    {
        // The inner scope releases this lock before the next look, which has to find the dumper
        // free again.
        const DeviceLock held(e);
        ASSERT_TRUE(held.held());
        seen = lookForDumper();
        EXPECT_EQ(seen.state, State::InUse) << "another holder has the dumper";
        EXPECT_EQ(seen.label, "DUMPER");
        EXPECT_EQ(seen.identity, "") << "nothing is read while another holder has it";
    }
    EXPECT_EQ(lookForDumper().state, State::Found) << "the look let go of its own lock";
    EXPECT_TRUE(DeviceLock(e).held());

    const fs::path fixed = folder.path() / "emulated";
    fs::create_directory(fixed);
    setFixedDrive(fixed.u8string());
    EXPECT_EQ(lookForDumper().state, State::NotFound) << "a fixed folder without the dumper hides the others";
    writeBytes(fixed / kDriverFileName, identityFile("HARIX-EMU-1.00"));
    seen = lookForDumper();
    EXPECT_EQ(seen.state, State::Found);
    EXPECT_EQ(seen.identity, "HARIX-EMU-1.00");
    setFixedDrive("");
}

TEST_F(DiscoveryTest, EmptyQueriesFallBackToTheSystemsOwn)
{
    DriveQueries partial;
    // Only the list is replaced. Being empty, it gives the scan no root to ask the other two
    // queries about.
    partial.listDrives = [] { return std::vector<std::string>{}; };
    setDriveQueries(partial);
    EXPECT_EQ(findDevice(""), 0);
    EXPECT_EQ(CurrentDevice.driveLetter, "");
}

} // namespace
