// The emulated dumper mounted through FUSE, reached with the client's own
// device link exactly as the workers reach a real dumper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "device/DeviceLink.h"
#include "emulator/EmulatorMount.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/I2cLines.h"
#include "tests/emulator/SectorBuilder.h"
#include "tests/emulator/TempFile.h"

namespace {

// Size of one Master System bank and the distance between the slots: bank n of an image starts at
// n * 0x4000, so bank 6 starts at 0x18000, and slots 0, 1 and 2 sit at 0x0000, 0x4000 and 0x8000.
constexpr uint32_t kBank = 0x4000;

// Asks the kernel's own mount table, so the answer does not depend on what EmulatorMount believes
// about itself. The comparison is on the whole path; a mount below `mountPoint` does not count.
bool mountListed(const std::string &mountPoint)
{
    std::ifstream mounts("/proc/mounts");
    std::string device, point;
    std::string rest;
    // The first two fields of a line are device and mount point. getline then swallows the
    // remaining fields, so that the next pass starts at a new line; without it the file system
    // type would be taken for a device.
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (point == mountPoint)
            return true;
    }
    return false;
}

// A cartridge image in a temporary file, removed afterwards.
class ImageFile {
public:
    // mkstemp fills in the X's in place, which is why the pattern is a writable array, and creates
    // the file. The descriptor is closed at once because the contents are written by name. If no
    // file could be created, path_ stays empty and written_ false; if only the writing fails,
    // path_ is already set and the destructor still removes the file.
    explicit ImageFile(const std::vector<uint8_t> &image)
    {
        char pattern[] = "/tmp/harix-cart.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
            path_ = pattern;
            written_ = writeImageFile(path_, image);
        }
    }
    ~ImageFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    // The object owns the file on disk: a copy would unlink the same path a second time, or while
    // the other copy still needs it.
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    bool written() const { return written_; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    bool written_ = false;
};

// Base of the mounted tests. It ties together the image file, the emulator process behind the
// mount and the client's global device state. A test calls mount() and then talks to the dumper
// through the device link; a test that mounts repeatedly calls stop() and setFixedDrive("")
// between rounds, so that each round is discovered afresh.
class FuseDumper : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef HARIX_EMU_NOT_BUILT
        // A HARIX_EMU variable in the environment lets the tests run even when the build did not
        // produce the program.
        if (!std::getenv("HARIX_EMU"))
            GTEST_SKIP() << "harix-emu was not built (no libfuse3 development files found at configure time)";
#endif
        std::string why;
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without
        // usable FUSE reports a skip with the reason rather than a failure.
        if (!EmulatorMount::fuseAvailable(&why))
            GTEST_SKIP() << "FUSE is not usable here, the emulated dumper cannot be mounted: " << why;
    }

    void TearDown() override
    {
        // The fixed drive and CurrentDevice are globals of the device link and outlive the
        // fixture. Left set, they would point the next test at a mount folder that belongs to this
        // one.
        setFixedDrive("");
        CurrentDevice = DeviceRecord{};
    }

    // Mounts `image` and makes it the client's drive.
    bool mount(const std::vector<uint8_t> &image, EmulatorOptions options)
    {
        // The image file is a member because it has to stay on disk while the emulator runs,
        // beyond this call. Assigning a new one deletes the previous file, so the earlier emulator
        // should be stopped before mount() is called again.
        imageFile_ = std::make_unique<ImageFile>(image);
        if (!imageFile_->written()) {
            ADD_FAILURE() << "cannot write the cartridge image";
            return false;
        }
        // `options` is a copy, so the path can be filled in here without touching the caller's
        // object; an imagePath set by the caller is overwritten.
        options.imagePath = imageFile_->path();
        std::string error;
        if (!emulator_.start(options, &error)) {
            ADD_FAILURE() << "emulated dumper did not mount: " << error;
            return false;
        }
        // Discovery has to come after this: findDevice() looks at the fixed drive and returns 1
        // when it found the dumper there. Each failing step records its own message and returns
        // false, which callers turn into an abort with ASSERT_TRUE.
        setFixedDrive(emulator_.mountPoint());
        if (findDevice(CurrentDevice.driveLetter) != 1) {
            ADD_FAILURE() << "the device link did not find the dumper at " << emulator_.mountPoint();
            return false;
        }
        return true;
    }

    // Starting point for Master System tests. The Mega Drive tests start from a plain
    // EmulatorOptions instead.
    static EmulatorOptions sms()
    {
        EmulatorOptions options;
        options.console = EmulatorOptions::Console::MasterSystem;
        return options;
    }

    std::unique_ptr<ImageFile> imageFile_;
    EmulatorMount emulator_;   // declared last: unmounts first
};

// The range is not checked: from + length must not exceed the image size, or the iterators run
// past its end.
std::vector<uint8_t> slice(const std::vector<uint8_t> &image, size_t from, size_t length)
{
    return std::vector<uint8_t>(image.begin() + from, image.begin() + from + length);
}

// Reads cartridge bytes as the Master System sees them, one per bus address. In DUMP.ROM the byte
// for address a is at 2 * a + 1. The buffer starts as 0xEE, so bytes a short read did not deliver
// keep that filler and show up in a comparison; pass `result` to check the returned count as well.
std::vector<uint8_t> laneRead(uint32_t address, uint32_t length, int *result = nullptr)
{
    std::vector<uint8_t> bytes(length, 0xEE);
    const int got = readByteLane(address, bytes.data(), length);
    if (result)
        *result = got;
    return bytes;
}

TEST_F(FuseDumper, DiscoveryFindsIdentityAndLabel)
{
    struct Case {
        std::string identity, label;
    };
    const Case cases[] = {
        {"HARIX-EMU-1.00", "HARIX"},
        {"FW 2.31 EMULATED", "MY DUMPER"},    // identity of exactly 16 bytes; label with a space
        {"X", "DUMPER,B\\2"},                  // characters FUSE's option list treats specially
    };
    const std::vector<uint8_t> image = makeMegaDriveImage(128 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EmulatorOptions options;
        options.identity = c.identity;
        options.label = c.label;
        ASSERT_TRUE(mount(image, options));
        EXPECT_EQ(CurrentDevice.driveLetter, emulator_.mountPoint());
        EXPECT_EQ(std::string(CurrentDevice.identity), c.identity);
        EXPECT_EQ(std::string(CurrentDevice.volumeLabel), c.label);

        // Unplugged: the next discovery fails.
        const std::string mountPoint = emulator_.mountPoint();
        // The mount point was copied beforehand because it is still needed for the check after the
        // stop. CurrentDevice.driveLetter keeps the old path too, so the following findDevice()
        // searches exactly where the dumper used to be and must return 0.
        emulator_.stop();
        EXPECT_FALSE(mountListed(mountPoint));
        EXPECT_EQ(findDevice(CurrentDevice.driveLetter), 0);
        setFixedDrive("");
    }
}

// A 5 MiB cartridge on the 315-5779 mapper: the window shows pages 0-7 up
// to 4 MiB and nothing above; pages 8 and 9 show in slot 7 once selected
// through 0xA130FF, as the client's own bus writes select them.
TEST_F(FuseDumper, MegaDrive315_5779Through5MiB)
{
    constexpr uint32_t kSize = 5u << 20;
    // A page is 512 KiB, so the 5 MiB image has ten pages, 0 to 9, and the 4 MiB window has eight
    // slots. The chunk of 128 KiB divides a page evenly, giving four reads per page.
    constexpr uint32_t kPage = 0x80000;
    constexpr uint32_t kChunk = 131072;
    std::vector<uint8_t> image = makeMegaDriveImage(kSize, 21);
    // The checksum must be forced before mount(), which writes the image to disk. Afterwards the
    // value computed from the first 8 KiB read through the mount can be compared with a known
    // number.
    ASSERT_TRUE(forceFirst8kCrc(image, 0x5EED1234u, true));
    EmulatorOptions options;
    options.mapper = "ssf2";
    ASSERT_TRUE(mount(image, options));

    // The information read: the first 8 KiB give the database key.
    std::vector<uint8_t> head(8192);
    ASSERT_EQ(readDumpFile(0, head.data(), 8192), 8192);
    EXPECT_EQ(calcCrc32(head.data(), head.size()), 0x5EED1234u);

    std::vector<uint8_t> dumped(kSize, 0);
    for (uint32_t offset = 0; offset < (4u << 20); offset += kChunk)
        ASSERT_EQ(readDumpFile(offset, dumped.data() + offset, kChunk), static_cast<int>(kChunk)) << offset;
    std::vector<uint8_t> above(kChunk);
    ASSERT_EQ(readDumpFile(4u << 20, above.data(), kChunk), static_cast<int>(kChunk));
    EXPECT_EQ(above, std::vector<uint8_t>(kChunk, 0xFF)) << "above 4 MiB is not the cartridge";
    // Slot 7 starts at 7 * 0x80000 = 0x380000. With page 8 selected, reads from there go to 8 *
    // 0x80000 = 0x400000 in `dumped`, page 9 to 0x480000, which completes the last MiB. The word
    // is written to the even address 0xA130FE; its low byte is the one that lands on 0xA130FF. The
    // 512 returned is the one command sector written.
    for (uint32_t page : {8u, 9u}) {
        ASSERT_EQ(writeBusWord(0xA130FE, static_cast<uint16_t>(page)), 512);
        for (uint32_t offset = 0; offset < kPage; offset += kChunk)
            ASSERT_EQ(readDumpFile(7 * kPage + offset, dumped.data() + page * kPage + offset, kChunk),
                      static_cast<int>(kChunk));
    }
    EXPECT_TRUE(dumped == image) << "dumped data differs from the cartridge image";

    // The page stays selected for the next reader, as on the device, until
    // slot 7 is given page 7 again.
    std::vector<uint8_t> slot7(1024);
    // Page 9 was the last one selected by the loop, so slot 7 must still show it. A dump that
    // assumes page 7 there without selecting it would get the wrong data.
    ASSERT_EQ(readDumpFile(7 * kPage, slot7.data(), 1024), 1024);
    EXPECT_EQ(slot7, slice(image, 9 * kPage, 1024));
    ASSERT_EQ(writeBusWord(0xA130FE, 7), 512);
    ASSERT_EQ(readDumpFile(7 * kPage, slot7.data(), 1024), 1024);
    EXPECT_EQ(slot7, slice(image, 7 * kPage, 1024));
}

// A Codemasters cartridge: banks through 0x0000, 0x4000 and 0x8000; the Sega
// mapper's 0xFFFF does not page it.
TEST_F(FuseDumper, MasterSystemCodemastersThroughCommandWrites)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(256 * 1024, 9);
    EmulatorOptions options = sms();
    options.mapper = "codemasters";
    ASSERT_TRUE(mount(image, options));
    // The expected window is assembled from the image: 0x8000 bytes for banks 0 and 1, then bank 0
    // again for the slot at 0x8000. It differs from a straight 48 KiB slice, which would have bank
    // 2 there.
    EXPECT_EQ(laneRead(0, 0xC000), [&] {
        std::vector<uint8_t> powerOn = slice(image, 0, 0x8000);
        const std::vector<uint8_t> bank0 = slice(image, 0, kBank);
        powerOn.insert(powerOn.end(), bank0.begin(), bank0.end());
        return powerOn;
    }()) << "power-on: banks 0, 1, 0";
    // The write itself succeeds and returns 512, but 0x4000 must go on showing bank 1. Were the
    // Sega register active, bank 5 would appear.
    ASSERT_EQ(writeByteLane(0xFFFF, 5), 512);
    EXPECT_EQ(laneRead(0x4000, kBank), slice(image, kBank, kBank));
    // Slots 0, 1 and 2 get banks 11, 12 and 13, all within the 16 banks of the image. The numbers
    // differ from each other and from the power-on banks, so a write that went to the wrong slot
    // is noticed.
    for (uint32_t slot : {0u, 1u, 2u}) {
        ASSERT_EQ(writeByteLane(slot * kBank, 11 + slot), 512);
        EXPECT_EQ(laneRead(slot * kBank, kBank), slice(image, (11 + slot) * kBank, kBank)) << "slot " << slot;
    }
}

// A save RAM left mapped over a 4 MiB ROM until 0 is written to 0xA130F1.
TEST_F(FuseDumper, MegaDriveSaveRamLeftMapped)
{
    // The ROM has to reach beyond 0x200000 for this: at 4 MiB it has data of its own under the
    // save RAM, and that data must appear once the RAM is unmapped.
    std::vector<uint8_t> image = makeMegaDriveImage(4u << 20, 12);
    ASSERT_TRUE(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
    EmulatorOptions options;
    options.sramBytes = 8192;
    options.sramMapped = true;
    ASSERT_TRUE(mount(image, options));
    std::vector<uint8_t> shown(4096);
    ASSERT_EQ(readDumpFile(0x200000, shown.data(), 4096), 4096);
    EXPECT_NE(shown, slice(image, 0x200000, 4096));
    // The word goes to the even address and its low byte, 0, to 0xA130F1. The same read as before
    // then has to return ROM, which shows that the earlier difference came from the mapping.
    ASSERT_EQ(writeBusWord(0xA130F0, 0), 512);
    ASSERT_EQ(readDumpFile(0x200000, shown.data(), 4096), 4096);
    EXPECT_EQ(shown, slice(image, 0x200000, 4096));
}

TEST_F(FuseDumper, MasterSystemPagingThroughCommandWrites)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(256 * 1024, 8);   // 16 banks
    ASSERT_TRUE(mount(image, sms()));

    int result = 0;
    // Without any command the three slots show banks 0, 1 and 2, so the first 0xC000 bytes of the
    // image come out in one piece. Bank 2 in the last slot is what sets this mapper apart from the
    // Codemasters one at power-on.
    EXPECT_EQ(laneRead(0, 0xC000, &result), slice(image, 0, 0xC000)) << "unpaged window";
    EXPECT_EQ(result, 0xC000);

    // The identification sequence, then the first 8 KiB at 0x4000.
    for (uint32_t address : {0xFFFDu, 0xFFFEu, 0xFFFFu, 0xFFFFu})
        ASSERT_EQ(writeByteLane(address, 0), 512);
    EXPECT_EQ(laneRead(0x4000, 8192), slice(image, 0, 8192));

    // Every bank through the slot at 0x4000, in an order that a missed
    // command cannot hide in (the bank before it differs).
    for (int bank : {5, 0, 15, 1, 14, 2, 13, 3, 12, 4, 11, 6, 10, 7, 9, 8}) {
        ASSERT_EQ(writeByteLane(0xFFFF, bank), 512);
        EXPECT_EQ(laneRead(0x4000, kBank), slice(image, bank * kBank, kBank)) << "bank " << bank;
    }
}

TEST_F(FuseDumper, RecordHoldsTheExactSectorsSent)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(128 * 1024, 2);
    ASSERT_TRUE(mount(image, sms()));
    // The last value is wider than the 16-bit field of the command. 0x12345 must go out as 0x2345,
    // with the upper bits dropped rather than spilling into the neighbouring bytes.
    const std::vector<std::pair<uint32_t, int>> sent = {
        {0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 7}, {0xFFFF, 0x12345}};
    for (const auto &command : sent)
        ASSERT_EQ(writeByteLane(command.first, command.second), 512);

    const std::vector<RecordedCommand> record = emulator_.commands();
    ASSERT_EQ(record.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const uint16_t value = static_cast<uint16_t>(sent[i].second);   // low 16 bits go out
        const Sector expected = busWriteSector(sent[i].first, value);
        EXPECT_EQ(record[i].status, "ok");
        EXPECT_EQ(record[i].word, 0x0613);
        // The byte lane doubles the address on its way to the bus: 0xFFFF is recorded as 0x1FFFE.
        EXPECT_EQ(record[i].busAddress, 2 * sent[i].first);
        EXPECT_EQ(record[i].value, value);
        EXPECT_EQ(record[i].sector, std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

// Two sectors in one write of the command file are both carried out, in order.
TEST_F(FuseDumper, MultiSectorWriteRunsEachInOrder)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(128 * 1024, 3);
    ASSERT_TRUE(mount(image, sms()));
    const Sector first = busWriteSector(0xFFFF, 3);
    const Sector second = busWriteSector(0xFFFF, 6);
    std::vector<uint8_t> buffer(1024, 0);
    // Unsealed: the device link adds marker and trailer to each sector.
    std::copy(first.begin() + 1, first.begin() + 510, buffer.begin() + 1);
    std::copy(second.begin() + 1, second.begin() + 510, buffer.begin() + 513);
    ASSERT_EQ(sendCommandSectors(buffer.data(), 1024), 1024);

    // Both commands set the same register, so the one carried out last decides: bank 6 in the
    // order sent, bank 3 if they had been swapped or the second one lost.
    EXPECT_EQ(laneRead(0x4000, kBank), slice(image, 6 * kBank, kBank));
    const std::vector<RecordedCommand> record = emulator_.commands();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].sector, std::vector<uint8_t>(first.begin(), first.end()));
    EXPECT_EQ(record[1].sector, std::vector<uint8_t>(second.begin(), second.end()));
    EXPECT_EQ(record[0].status, "ok");
    EXPECT_EQ(record[1].status, "ok");
}

// Two kinds of failure that a client must tell apart. One depends on the offset, so a later read
// at 0 works again; the other on the number of reads, so after two of them even offset 0 fails. In
// both, the device link reports 0 bytes. The -1 in a case leaves the other kind switched off.
TEST_F(FuseDumper, ReadFaultsReachTheDeviceLink)
{
    struct Case {
        const char *name;
        int64_t failFrom, failAfter;
        std::vector<std::pair<uint32_t, int>> reads;   // offset, expected result
    };
    const Case cases[] = {
        {"pulled from 256 KiB", 0x40000, -1,
         {{0, 131072}, {0x20000, 131072}, {0x40000, 0}, {0x60000, 0}, {0, 131072}}},
        {"unplugged after two reads", -1, 2, {{0, 131072}, {0x20000, 131072}, {0x40000, 0}, {0, 0}}},
    };
    const std::vector<uint8_t> image = makeMegaDriveImage(1u << 20, 4);
    std::vector<uint8_t> buffer(131072);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorOptions options;
        options.failReadsFromOffset = c.failFrom;
        options.failAfterReads = c.failAfter;
        // Discovery reads only the identity file, which never fails.
        ASSERT_TRUE(mount(image, options));
        for (const auto &read : c.reads)
            EXPECT_EQ(readDumpFile(read.first, buffer.data(), 131072), read.second) << read.first;
        emulator_.stop();
        setFixedDrive("");
    }
}

// A failed write is visible to the sender as 0, but a dropped command returns the usual 512. The
// difference between a dropped and an executed command shows in the window that is read back, and
// in the recorded status.
TEST_F(FuseDumper, CommandFaultsReachTheDeviceLink)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(128 * 1024, 6);
    struct Case {
        const char *name;
        bool failWrites;
        int64_t drop;
        int firstResult;
        const char *firstStatus;
    };
    const Case cases[] = {
        {"failing command writes", true, 0, 0, "failed-write"},
        {"dropped command", false, 1, 512, "dropped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorOptions options = sms();
        options.failCommandWrites = c.failWrites;
        options.dropCommands = c.drop;
        ASSERT_TRUE(mount(image, options));
        EXPECT_EQ(writeByteLane(0xFFFF, 3), c.firstResult);
        // The command never took effect: 0x4000 still shows unpaged ROM.
        EXPECT_EQ(laneRead(0x4000, kBank), slice(image, 0x4000, kBank));
        const std::vector<RecordedCommand> record = emulator_.commands();
        ASSERT_EQ(record.size(), 1u);
        EXPECT_EQ(record[0].status, c.firstStatus);
        EXPECT_EQ(record[0].value, 3);
        emulator_.stop();
        setFixedDrive("");
    }
}

TEST_F(FuseDumper, StopLeavesNoMountBehind)
{
    // The check that the mount is listed beforehand gives the later one its meaning: without it, a
    // mount that never appeared in the table would pass as cleanly removed.
    ASSERT_TRUE(mount(makeMegaDriveImage(64 * 1024), EmulatorOptions{}));
    const std::string mountPoint = emulator_.mountPoint();
    ASSERT_TRUE(mountListed(mountPoint));
    emulator_.stop();
    EXPECT_FALSE(mountListed(mountPoint));
    struct stat st;
    EXPECT_NE(stat(mountPoint.c_str(), &st), 0) << "temporary mount folder left behind";
    emulator_.stop();   // a second stop is harmless
}

TEST_F(FuseDumper, FailedStartSaysWhy)
{
    EmulatorOptions options;
    options.imagePath = "/nonexistent/cartridge.bin";
    std::string error;
    // start() is called directly because mount() would replace imagePath with a real file and
    // record the refusal as a test failure.
    EXPECT_FALSE(emulator_.start(options, &error));
    EXPECT_NE(error.find("cannot open /nonexistent/cartridge.bin"), std::string::npos) << error;
    EXPECT_TRUE(emulator_.mountPoint().empty());
}

// RAM contents unlike the ROM and 0xFF.
std::vector<uint8_t> ramPattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // Bits 24 to 31 of the product are kept, since the shift binds tighter than the XOR and the
    // cast drops what is above. Byte 0 becomes 0xA5 and byte 1 becomes 0x9E ^ 0xA5 = 0x3B. The
    // result depends on the index alone, so each call with the same size gives the same contents.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 24 ^ 0xA5);
    return bytes;
}

// Bus writes sent as the client sends any command: unsealed sectors that the
// device link seals and writes in one go.
int sendBusWrite(uint32_t busAddress, uint16_t value)
{
    // The bus address is used as it stands, without the doubling that writeByteLane() does; a
    // Master System address has to be passed as 2 * address. Byte 0 and the last two bytes are
    // left zero for the link to fill. A complete write returns 512.
    const Sector sector = commandSector(0x0613, busAddress, value);
    std::vector<uint8_t> buffer(512, 0);
    std::copy(sector.begin() + 1, sector.begin() + 510, buffer.begin() + 1);
    return sendCommandSectors(buffer.data(), 512);
}

// DUMP.ROM bytes [offset, offset + length) through the device link's aligned reads.
std::vector<uint8_t> dumpBytes(uint32_t offset, uint32_t length)
{
    // The start is rounded down to 1024 and the length up to the link's unit. For offset 0x200011
    // and length 1, the read starts at 0x200000, must cover at least 0x12 bytes, and the byte at
    // index 0x11 is returned. A short read is recorded as a failure, but the function still
    // returns, with 0xEE where nothing arrived.
    const uint32_t from = offset / 1024 * 1024;
    std::vector<uint8_t> block(roundUpToAlignUnit(offset + length - from), 0xEE);
    EXPECT_EQ(readDumpFile(from, block.data(), static_cast<uint32_t>(block.size())), static_cast<int>(block.size()));
    return std::vector<uint8_t>(block.begin() + (offset - from), block.begin() + (offset - from) + length);
}

// A bus write reaches the save RAM, and its file holds it as soon as the
// command write has returned; before the RAM is mapped the cartridge shows ROM.
TEST_F(FuseDumper, SaveRamWritesLandInItsFile)
{
    struct Case {
        const char *name;
        EmulatorOptions::Console console;
        std::vector<uint8_t> image;
        size_t ramBytes;
        std::vector<std::pair<uint32_t, uint16_t>> setup;   // bus address, value: maps the RAM
        uint32_t romOffset;                                 // DUMP.ROM offset of RAM byte 0 once mapped
        std::pair<uint32_t, uint16_t> write;                // bus address, value
        size_t ramIndex;
        uint8_t stored;
        uint32_t shownAt;   // DUMP.ROM offset that shows the stored byte
    };
    std::vector<uint8_t> md1M = makeMegaDriveImage(1u << 20, 31);
    ASSERT_TRUE(setMegaDriveRamField(md1M, 0xF8, 0x200001, 0x203FFF));
    std::vector<uint8_t> md4M = makeMegaDriveImage(4u << 20, 32);
    ASSERT_TRUE(setMegaDriveRamField(md4M, 0xF8, 0x200001, 0x203FFF));
    const std::vector<uint8_t> sms128K = makeMasterSystemImage(128 * 1024, 33);
    // How the numbers hang together: Master System address 0x8123 is bus address 0x10246, shows at
    // 0x10247 and is RAM byte 0x8123 - 0x8000 = 0x123. On the Mega Drive the RAM sits on the odd
    // bytes, so the word at 0x200010 stores its low byte at 0x200011, RAM byte 0x10 / 2 = 8; of
    // 0x1234 just 0x34 is kept.
    const Case cases[] = {
        {"Master System, 0xFFFC bit 3", EmulatorOptions::Console::MasterSystem, sms128K, 0x2000,
         {{2 * 0xFFFC, 0x08}}, 2 * 0x8000 + 1, {2 * 0x8123, 0x005A}, 0x123, 0x5A, 2 * 0x8123 + 1},
        {"Mega Drive, odd bytes", EmulatorOptions::Console::MegaDrive, md1M, 0x2000, {}, 0x200001,
         {0x200010, 0x1234}, 8, 0x34, 0x200011},
        {"Mega Drive above 2 MiB, 0xA130F1 bit 0", EmulatorOptions::Console::MegaDrive, md4M, 0x2000,
         {{0xA130F0, 0x0001}}, 0x200001, {0x200010, 0x00AB}, 8, 0xAB, 0x200011},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile ramFile;
        std::vector<uint8_t> ram = ramPattern(c.ramBytes);
        ASSERT_TRUE(ramFile.write(ram));
        EmulatorOptions options;
        options.console = c.console;
        options.sramBytes = static_cast<int64_t>(c.ramBytes);
        options.sramPath = ramFile.path();
        ASSERT_TRUE(mount(c.image, options));
        EXPECT_EQ(emulator_.sramPath(), ramFile.path());
        EXPECT_EQ(emulator_.sram(), ram);

        // Byte 0 of the RAM where it will show: ROM until mapped, then RAM.
        const uint8_t romThere = c.console == EmulatorOptions::Console::MasterSystem
                                     ? c.image[0x8000]
                                     : c.image[c.romOffset % c.image.size()];
        if (!c.setup.empty()) {
            EXPECT_EQ(dumpBytes(c.romOffset, 1), std::vector<uint8_t>{romThere}) << "before mapping";
        }
        for (const auto &[address, value] : c.setup)
            ASSERT_EQ(sendBusWrite(address, value), 512);
        EXPECT_EQ(dumpBytes(c.romOffset, 1), std::vector<uint8_t>{ram[0]}) << "mapped";

        ASSERT_EQ(sendBusWrite(c.write.first, c.write.second), 512);
        // `ram` is the model of what the save RAM should hold. It is changed in one byte and then
        // compared whole with the file and with sram(), so a write that also disturbed a neighbour
        // would be found.
        ram[c.ramIndex] = c.stored;
        EXPECT_EQ(ramFile.bytes(), ram) << "the file holds the write once the command has returned";
        EXPECT_EQ(emulator_.sram(), ram);
        EXPECT_EQ(dumpBytes(c.shownAt, 1), std::vector<uint8_t>{c.stored});

        // Every bus write is in the record, as sent.
        const std::vector<RecordedCommand> record = emulator_.commands();
        // One entry per setup command plus the write under test; the reads in between leave no
        // entry.
        ASSERT_EQ(record.size(), c.setup.size() + 1);
        EXPECT_EQ(record.back().status, "ok");
        EXPECT_EQ(record.back().busAddress, c.write.first);
        EXPECT_EQ(record.back().value, c.write.second);

        emulator_.stop();
        // By now the process has gone, so the file must hold everything on its own, and sram()
        // must still answer from what was there at the stop.
        setFixedDrive("");
        EXPECT_EQ(ramFile.bytes(), ram) << "the file outlasts the dumper";
        EXPECT_EQ(emulator_.sram(), ram);
    }
}

// Without a file given, the RAM lives in a temporary one, starting blank;
// what it held stays readable after stop().
TEST_F(FuseDumper, SaveRamInATemporaryFile)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(64 * 1024, 34);
    EmulatorOptions options = sms();
    options.sramBytes = 0x8000;
    ASSERT_TRUE(mount(image, options));
    const std::string path = emulator_.sramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind("/tmp/", 0), 0u) << path;
    std::vector<uint8_t> ram(0x8000, 0xFF);
    EXPECT_EQ(emulator_.sram(), ram);

    // Bit 3 maps the RAM at 0x8000 and bit 2 selects its second half, hence 0x0C. Address 0x8001
    // is then RAM byte 0x4000 + 1 = 0x4001; with the lower half selected it would have been byte
    // 1.
    ASSERT_EQ(writeByteLane(0xFFFC, 0x0C), 512);   // the upper 16 KiB
    ASSERT_EQ(writeByteLane(0x8001, 0x77), 512);
    ram[0x4001] = 0x77;
    EXPECT_EQ(emulator_.sram(), ram);
    EXPECT_EQ(laneRead(0x8000, 2), (std::vector<uint8_t>{0xFF, 0x77}));

    // The path was saved earlier because sramPath() is empty after the stop. The temporary file
    // itself must be gone, while its last contents remain available through sram().
    emulator_.stop();
    EXPECT_EQ(emulator_.sramPath(), "");
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "temporary save RAM file left behind";
    EXPECT_EQ(emulator_.sram(), ram);

    // A dumper without save RAM has none to show.
    ASSERT_TRUE(mount(image, sms()));
    EXPECT_EQ(emulator_.sramPath(), "");
    EXPECT_TRUE(emulator_.sram().empty());
}

// A serial EEPROM through the mounted files: bus writes drive its lines,
// DUMP.ROM reads show its data line; its bytes come from the save file and
// a page written lands there, after a write cycle polled out.
TEST_F(FuseDumper, SerialEepromThroughTheMountedFiles)
{
    struct Case {
        const char *wiring;
        uint32_t word;
        uint16_t scl, sda;
        uint32_t sdaIn;
        uint8_t inBit;
    };
    // Each wiring names the word that drives both lines, the bits for clock and data out, and the
    // byte and bit where data comes back. For "sega" all of it is at 0x200000; "codemasters"
    // writes bits 9 and 8 at 0x300000 but reads bit 7 of 0x380001.
    const Case cases[] = {
        {"sega", 0x200000, 0x0002, 0x0001, 0x200001, 0x01},
        {"codemasters", 0x300000, 0x0200, 0x0100, 0x380001, 0x80},
    };
    std::vector<uint8_t> image = makeMegaDriveImage(1u << 20, 41);
    ASSERT_TRUE(setMegaDriveRamField(image, 0xE8, 0x200001, 0x200001));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wiring);
        TempFile saveFile;
        std::vector<uint8_t> bytes = ramPattern(128);
        ASSERT_TRUE(saveFile.write(bytes));
        EmulatorOptions options;
        options.eeprom = c.wiring;
        options.eepromBytes = 128;
        options.sramPath = saveFile.path();
        ASSERT_TRUE(mount(image, options));
        EXPECT_EQ(emulator_.sram(), bytes);

        // Connects the line driver to the mounted files. Each change of the lines is one bus write
        // carrying both levels, and each look at the data line is a DUMP.ROM read, so the EEPROM
        // protocol passes through the whole path from client to emulator.
        I2cLines lines(
            [&c](bool scl, bool sda) {
                EXPECT_EQ(sendBusWrite(c.word, static_cast<uint16_t>((scl ? c.scl : 0) | (sda ? c.sda : 0))), 512);
            },
            [&c] { return (dumpBytes(c.sdaIn, 1)[0] & c.inBit) != 0; });
        // X24C01: seven address bits and R/W, LSB first.
        lines.start();
        // Bit 7 set asks for a read, the lower seven bits give address 0x21. The first byte is
        // acknowledged to go on to 0x22; the second is not, which ends the read before the STOP.
        ASSERT_TRUE(lines.send(0x80 | 0x21, true));
        EXPECT_EQ(lines.take(true, true), bytes[0x21]);
        EXPECT_EQ(lines.take(false, true), bytes[0x22]);
        lines.stop();

        lines.start();
        // With bit 7 clear the same address starts a write. The two data bytes go to 0x21 and 0x22
        // and are committed by the STOP.
        ASSERT_TRUE(lines.send(0x21, true));
        ASSERT_TRUE(lines.send(0x5A, true));
        ASSERT_TRUE(lines.send(0xC3, true));
        lines.stop();
        bytes[0x21] = 0x5A;
        bytes[0x22] = 0xC3;
        EXPECT_EQ(saveFile.bytes(), bytes) << "written through at the STOP";
        int polls = 0;
        // While the write cycle runs, the EEPROM does not acknowledge, so START and an address
        // byte are repeated until it does. `polls` counts refused attempts; the limit turns a
        // cycle that never ends into a failure instead of a hang. The accepted byte addresses 0
        // for writing, but the STOP follows without data, so the contents stay as they are.
        for (;;) {
            lines.start();
            if (lines.send(0x00, true) || ++polls == 10000)
                break;
        }
        lines.stop();
        EXPECT_LT(polls, 10000) << "the write cycle ends";

        emulator_.stop();
        setFixedDrive("");
        EXPECT_EQ(saveFile.bytes(), bytes);
    }
}

// Dirty contacts reach the client through the mounted DUMP.ROM: a stuck or
// flaky data line on its lane, a dropped address line.
TEST_F(FuseDumper, DirtyContactsShowThroughTheMountedDumpFile)
{
    constexpr uint32_t kLength = 0x8000;   // within the Master System window too
    using Expected = std::function<uint8_t(const std::vector<uint8_t> &image, uint32_t index)>;
    struct Case {
        const char *name;
        bool megaDrive;
        std::function<void(EmulatorOptions &)> set;
        Expected expected;   // byte `index` of the read: DUMP.ROM (Mega Drive) or the byte lane
    };
    // Data lines D0-D7 carry the odd byte of a Mega Drive word and D8-D15 the even one: D3 is mask
    // 0x08 on odd indices, D10 is bit 10 - 8 = 2, mask 0x04, on even ones. A0 reading as 0 makes
    // address 5 return byte 4. A rate of 1.0 makes the flaky lines fail on each access, so the
    // expected bytes can be computed exactly.
    const Case cases[] = {
        {"Mega Drive, D3 stuck at 1: the odd bytes' bit 3", true,
         [](EmulatorOptions &o) {
             o.stuckDataLine = 3;
             o.stuckLevel = 1;
         },
         [](const std::vector<uint8_t> &image, uint32_t i) {
             return static_cast<uint8_t>(i % 2 ? image[i] | 0x08 : image[i]);
         }},
        {"Mega Drive, D10 flaky at 1: the even bytes' bit 2", true,
         [](EmulatorOptions &o) {
             o.flakyDataLine = 10;
             o.flakyRate = 1.0;
             o.seed = 99;
         },
         [](const std::vector<uint8_t> &image, uint32_t i) {
             return static_cast<uint8_t>(i % 2 ? image[i] : image[i] ^ 0x04);
         }},
        {"Master System, A0 dropping at 1", false,
         [](EmulatorOptions &o) {
             o.flakyAddressLine = 0;
             o.flakyRate = 1.0;
         },
         [](const std::vector<uint8_t> &image, uint32_t i) { return image[i & ~1u]; }},
        {"Master System, D7 stuck at 0", false,
         [](EmulatorOptions &o) {
             o.stuckDataLine = 7;
             o.stuckLevel = 0;
         },
         [](const std::vector<uint8_t> &image, uint32_t i) { return static_cast<uint8_t>(image[i] & 0x7F); }},
    };
    const std::vector<uint8_t> mdImage = makeMegaDriveImage(256 * 1024, 41);
    const std::vector<uint8_t> smsImage = makeMasterSystemImage(128 * 1024, 42);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> &image = c.megaDrive ? mdImage : smsImage;
        EmulatorOptions options = c.megaDrive ? EmulatorOptions{} : sms();
        c.set(options);
        ASSERT_TRUE(mount(image, options));
        std::vector<uint8_t> read(kLength, 0xEE);
        if (c.megaDrive)
            ASSERT_EQ(readDumpFile(0, read.data(), kLength), static_cast<int>(kLength));
        else
            ASSERT_EQ(readByteLane(0, read.data(), kLength), static_cast<int>(kLength));
        size_t wrong = 0, changed = 0;
        for (uint32_t i = 0; i < kLength; ++i) {
            const uint8_t expected = c.expected(image, i);
            // The counter is raised for each mismatch, but a message is written for the first one
            // alone; otherwise a wrong lane could produce thousands of them.
            if (read[i] != expected && wrong++ == 0)
                ADD_FAILURE() << "byte " << i << ": " << int(read[i]) << " instead of " << int(expected);
            changed += read[i] != image[i];
        }
        EXPECT_EQ(wrong, 0u);
        // A fault can leave a byte as it was, for example a bit stuck at 1 that is already 1.
        // Requiring more than 32768 / 16 = 2048 changed bytes makes sure the comparison did not
        // pass on an image that hides the fault.
        EXPECT_GT(changed, kLength / 16u) << "the fault must show";
        emulator_.stop();
        setFixedDrive("");
    }
}

// The seed given in the options reaches the program: the same seed and the
// same reads give the same bytes, another seed other ones.
TEST_F(FuseDumper, SeedRepeatsAFlakyRunThroughTheMount)
{
    constexpr uint32_t kLength = 0x8000;
    struct Case {
        const char *name;
        uint64_t firstSeed, secondSeed;
        bool same;
    };
    const Case cases[] = {
        {"seed 5 twice", 5, 5, true},
        {"seeds 5 and 6", 5, 6, false},
    };
    const std::vector<uint8_t> image = makeMegaDriveImage(128 * 1024, 43);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> runs[2];
        // Each run starts the emulator anew and issues the same two reads, so both runs draw on
        // the seed from the same point. Reading the same range twice and keeping both results also
        // compares how the faults develop from one read to the next.
        for (int run = 0; run < 2; ++run) {
            EmulatorOptions options;
            options.flakyDataLine = 1;
            options.flakyAddressLine = 2;
            options.flakyRate = 0.3;
            options.seed = run == 0 ? c.firstSeed : c.secondSeed;
            ASSERT_TRUE(mount(image, options));
            runs[run].assign(2 * kLength, 0xEE);
            ASSERT_EQ(readDumpFile(0, runs[run].data(), kLength), static_cast<int>(kLength));
            ASSERT_EQ(readDumpFile(0, runs[run].data() + kLength, kLength), static_cast<int>(kLength));
            EXPECT_NE(runs[run], std::vector<uint8_t>(image.begin(), image.begin() + kLength))
                << "the faults must show";
            emulator_.stop();
            setFixedDrive("");
        }
        EXPECT_EQ(runs[0] == runs[1], c.same);
    }
}

// What `harix-emu --help` prints.
std::string programHelp()
{
    // The single quotes keep the shell from splitting a program path that contains spaces.
    const std::string command = "'" + EmulatorMount::programPath() + "' --help";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return std::string();
    }
    std::string help;
    char buffer[512];
    // The output is read to its end before pclose(), so the program can finish writing; pclose()
    // then waits for it and gives its exit status, which must be 0. If the pipe cannot be opened,
    // a failure is recorded and the empty string returned.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        help.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0);
    return help;
}

// This runs the program without mounting anything, so it does not use the fixture and needs its
// own check for a missing build. It also works where FUSE is unavailable.
TEST(EmuProgram, HelpListsItsOptions)
{
#ifdef HARIX_EMU_NOT_BUILT
    if (!std::getenv("HARIX_EMU"))
        GTEST_SKIP() << "harix-emu was not built";
#endif
    const std::string help = programHelp();
    for (const char *option : {"--sram BYTES", "--sram-file FILE", "0xFFFC", "0xA130F1", "--flaky-bit LINE",
                               "--flaky-addr LINE", "--flaky-rate P", "--stuck-bit LINE=0|1", "--seed N",
                               "--eeprom WIRING", "--eeprom-size BYTES", "codemasters"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Options the program refuses make start() fail and say why.
TEST_F(FuseDumper, RefusedContactOptionsSayWhy)
{
    struct Case {
        const char *name;
        bool megaDrive;
        std::function<void(EmulatorOptions &)> set;
        const char *reason;
    };
    // Which lines are accepted depends on the console: the Master System has eight data lines, so
    // D8 is refused, and the Mega Drive bus is addressed in words from A1 up, so A0 is refused.
    // Each reason is a fragment of the message, enough to tell one refusal from another.
    const Case cases[] = {
        {"a rate without a line", true, [](EmulatorOptions &o) { o.flakyRate = 0.5; }, "a line at fault"},
        {"D8 on the Master System", false,
         [](EmulatorOptions &o) {
             o.stuckDataLine = 8;
             o.stuckLevel = 1;
         },
         "D0-D7"},
        {"A0 on the Mega Drive", true,
         [](EmulatorOptions &o) {
             o.flakyAddressLine = 0;
             o.flakyRate = 1.0;
         },
         "A1-A23"},
    };
    const std::vector<uint8_t> image = makeMegaDriveImage(64 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A valid image is supplied so that the contact options are left as the cause of the
        // refusal. The file is local to the round and stays on disk until start() has returned.
        ImageFile imageFile(image);
        ASSERT_TRUE(imageFile.written());
        EmulatorOptions options = c.megaDrive ? EmulatorOptions{} : sms();
        options.imagePath = imageFile.path();
        c.set(options);
        std::string error;
        EXPECT_FALSE(emulator_.start(options, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(emulator_.mountPoint().empty());
    }
}

}  // namespace
