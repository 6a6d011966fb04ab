// Unbuffered aligned reads, the byte-lane view and whole-file writes.
#include "DeviceTestSupport.h"

#include "device/AlignedBuffer.h"
#include "device/platform/Platform.h"

#include <cstring>

namespace {

// DUMP.ROM ends 500 bytes into the block at 0x9000, so reads there come back short.
constexpr uint32_t kLastBlock = 0x9000;
// 0x9000 + 500 = 37364 bytes, deliberately not a multiple of 1024.
constexpr uint32_t kImageSize = kLastBlock + 500;

// Places a patterned dump file on a temporary drive and keeps the same bytes in memory, so each
// read can be compared with what the file holds at that offset. There is no identity file and no
// command file at the start; tests that need one write it themselves.
class DeviceFilesTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        image = patternBytes(kImageSize);
        writeBytes(drive.path() / kDumpFileName, image);
        CurrentDevice.driveLetter = drive.drive();
    }

    // Gives 0 past the end, which is also what the bounce path and the byte-lane view deliver
    // there, so one loop can check data and fill alike.
    uint8_t imageAt(uint32_t offset) const { return offset < image.size() ? image[offset] : 0; }

    TempFolder drive;
    // Copy of the dump file as SetUp wrote it. A test that rewrites the file has to compare with
    // its own data instead.
    std::vector<uint8_t> image;
};

// `result` is the expected return value, which at the end of the file depends on the path taken
// and not only on the bytes present.
struct ReadCase {
    const char *what;
    uint32_t offset;
    uint32_t length;
    int result;
};

TEST_F(DeviceFilesTest, ReadAlignedDeliversTheRequestedBytes)
{
    // Requests shorter than 1024 bytes go through the bounce block, longer ones straight to the
    // destination. The 10 bytes at 0x83FA need two blocks, 6 bytes before 0x8400 and 4 after. At
    // the end the direct path reports what it got, 500 of 1024, while the bounce path reports the
    // full length.
    const ReadCase cases[] = {
        {"16 bytes at 0x8000", 0x8000, 16, 16},
        {"10 bytes at 0x83FA cross a 1024-byte boundary", 0x83FA, 10, 10},
        {"1 byte at the last offset of a block", 0x83FF, 1, 1},
        {"1024 bytes take the direct path", 0x8400, 1024, 1024},
        {"1023 bytes take the bounce block", 0x8400, 1023, 1023},
        {"1023 bytes at an odd offset", 0x4001, 1023, 1023},
        {"a long aligned read", 0, 0x8000, 0x8000},
        {"a direct read at the end comes back short", kLastBlock, 1024, 500},
        {"a long direct read at the end comes back short", 0x8000, 8192, 0x1000 + 500},
        {"a bounce read at the end gives the length", kLastBlock, 1023, 1023},
        {"a bounce read that starts past the end", kLastBlock + 600, 100, 100},
    };
    const std::string path = deviceFilePath(drive.drive(), kDumpFileName);
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Aligned memory, so that the long reads can go directly into the destination; unaligned
        // memory has its own test below.
        AlignedBuffer destination(c.length);
        // A filler other than 0 shows up where the bounce path should have written zeros and did
        // not.
        std::memset(destination.data(), 0xA5, c.length);
        ASSERT_EQ(readAligned(path.c_str(), destination.data(), c.length, c.offset), c.result);
        // The bounce path hands over the whole length, zero where the file ended.
        const uint32_t checked = c.length < kAlignUnit ? c.length : static_cast<uint32_t>(c.result);
        // After a short direct read only the delivered bytes are compared; nothing is expected of
        // the rest of the buffer.
        for (uint32_t i = 0; i < checked; ++i)
            ASSERT_EQ(destination.data()[i], imageAt(c.offset + i)) << "byte " << i;
    }
}

TEST_F(DeviceFilesTest, ReadAlignedIntoUnalignedMemory)
{
    // One byte more than the read, so that 8192 bytes still fit behind the shifted start.
    AlignedBuffer memory(8192 + 1);
    uint8_t *destination = memory.data() + 1;
    // Long enough for the direct path, but the memory is not aligned for it; the result must be
    // complete all the same.
    ASSERT_EQ(readDumpFile(0x4000, destination, 8192), 8192);
    EXPECT_EQ(0, std::memcmp(destination, image.data() + 0x4000, 8192));
}

TEST_F(DeviceFilesTest, NullDestinationOpensNothing)
{
    const std::string path = deviceFilePath(drive.drive(), kDumpFileName);
    // The counter runs on across calls, so only its change matters. It proves that the null check
    // comes before the file is opened; a result of 0 alone could also mean a failed read.
    const uint64_t opensBefore = platform::ioCounters().opens;
    // One short and one long request, so that both the bounce and the direct path are covered.
    EXPECT_EQ(readAligned(path.c_str(), nullptr, 16, 0x8000), 0);
    EXPECT_EQ(readAligned(path.c_str(), nullptr, 4096, 0), 0);
    EXPECT_EQ(platform::ioCounters().opens, opensBefore);
}

TEST_F(DeviceFilesTest, MissingFileOrNoDriveFails)
{
    uint8_t destination[16] = {};
    EXPECT_EQ(readDriverFile(kIdentityOffset, destination, 16), 0) << "no identity file on this drive";
    const std::string missing = deviceFilePath(drive.drive(), "MISSING.ROM");
    EXPECT_EQ(readAligned(missing.c_str(), destination, 16, 0), 0);

    CurrentDevice.driveLetter.clear();
    // Taken after the drive is cleared, because the missing-file reads above may have counted as
    // opens.
    const uint64_t opensBefore = platform::ioCounters().opens;
    EXPECT_EQ(readDumpFile(0, destination, 16), 0);
    // Again a short and a long read: with no drive there is no path, and neither of them may try
    // to open one.
    AlignedBuffer block(4096);
    EXPECT_EQ(readDumpFile(0, block.data(), 4096), 0);
    EXPECT_EQ(platform::ioCounters().opens, opensBefore);
}

TEST_F(DeviceFilesTest, DeviceFilePaths)
{
    EXPECT_EQ(deviceFilePath("", kDumpFileName), "") << "no drive gives no path";
    const std::string root = drive.drive();
    const std::string joined = deviceFilePath(root, kCommandFileName);
    // Exactly one separator is put between root and name.
    EXPECT_EQ(joined, root + platform::kPathSeparator + kCommandFileName);
    // The result is UTF-8, so it is turned back with u8path and not with the plain path
    // constructor.
    EXPECT_EQ(fs::u8path(joined), drive.path() / kCommandFileName);
    // A root that already ends in a separator gets no second one.
    const std::string withSeparator = (drive.path() / "").u8string();
    EXPECT_EQ(deviceFilePath(withSeparator, kDriverFileName), withSeparator + kDriverFileName);
}

TEST_F(DeviceFilesTest, DriverAndDumpFilesAreReadFromTheCurrentDrive)
{
    writeBytes(drive.path() / kDriverFileName, identityFile("HARIX-TEST-0001"));
    uint8_t identity[16] = {};
    ASSERT_EQ(readDriverFile(kIdentityOffset, identity, 16), 16);
    // The text has 15 characters; the 16th byte read is left out of the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(identity), 15), "HARIX-TEST-0001");

    uint8_t rom[16] = {};
    // Both readers take the drive from CurrentDevice at the call and differ in the file they open.
    ASSERT_EQ(readDumpFile(0x100, rom, 16), 16);
    EXPECT_EQ(0, std::memcmp(rom, image.data() + 0x100, 16));
}

// `address` counts lane bytes, so the file offset is twice as large; `length` counts the bytes
// delivered, half of those read.
struct LaneCase {
    const char *what;
    uint32_t address;
    uint32_t length;
    int result;
};

// Lane byte i comes from file offset 2 * (address + i) + 1. For address 0x123 the first byte is at
// 0x247, and 100 lane bytes take 200 bytes of the file.
TEST_F(DeviceFilesTest, ByteLaneDeliversTheOddBytes)
{
    // The last case starts at file offset 0x9000 and needs 2048 bytes where 500 remain. 250 lane
    // bytes are real and the other 774 zero, yet the result is 0 and not 250: a short read counts
    // as failed.
    const LaneCase cases[] = {
        {"a 16 KiB window at 0", 0x0, 16384, 16384},
        {"8 KiB at 0x2000", 0x2000, 8192, 8192},
        {"a short lane read through the bounce block", 0x123, 100, 100},
        {"a read past the end is short: 0, zero where nothing came", kLastBlock / 2, 1024, 0},
    };
    for (const LaneCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> destination(c.length, 0xA5);
        ASSERT_EQ(readByteLane(c.address, destination.data(), c.length), c.result);
        // Checks the full length even when the result is 0, since the bytes that did arrive must
        // still be in place.
        for (uint32_t i = 0; i < c.length; ++i)
            ASSERT_EQ(destination[i], imageAt(2 * (c.address + i) + 1)) << "byte " << i;
    }
}

TEST_F(DeviceFilesTest, ByteLaneAt0x4000ReadsFileOffset0x8000)
{
    // The Master System identification read: the odd bytes of 16384 at 0x8000.
    std::vector<uint8_t> lanes = patternBytes(0x10000, 7);
    // Replaces the fixture's dump file, so `image` no longer describes it. The comparison runs
    // over `lanes`, from 0x8001 up to 0xBFFF.
    writeBytes(drive.path() / kDumpFileName, lanes);
    std::vector<uint8_t> destination(8192);
    ASSERT_EQ(readByteLane(0x4000, destination.data(), 8192), 8192);
    for (uint32_t i = 0; i < 8192; ++i)
        ASSERT_EQ(destination[i], lanes[0x8001 + 2 * i]) << "byte " << i;
}

TEST_F(DeviceFilesTest, ByteLaneWithoutDriveDeliversZeros)
{
    CurrentDevice.driveLetter.clear();
    // The filler proves that the zeros are written by the call and were not there before.
    std::vector<uint8_t> destination(8192, 0xA5);
    EXPECT_EQ(readByteLane(0x4000, destination.data(), 8192), 0);
    EXPECT_EQ(destination, std::vector<uint8_t>(8192, 0));
    // With no destination there is nothing to clear, so the call must return before it fills.
    EXPECT_EQ(readByteLane(0x4000, nullptr, 8192), 0);
}

TEST_F(DeviceFilesTest, WriteWholeFileReplacesTheContent)
{
    const fs::path file = drive.path() / "OUT.BIN";
    // Longer than the new content: without truncation 4488 old bytes would follow the 512 new
    // ones.
    writeBytes(file, std::vector<uint8_t>(5000, 'A'));
    const std::vector<uint8_t> data = patternBytes(512);
    EXPECT_EQ(writeWholeFile(file.u8string().c_str(), data.data(), 512), 512);
    EXPECT_EQ(readBytes(file), data);

    EXPECT_EQ(writeWholeFile(file.u8string().c_str(), data.data(), 0), 0) << "length 0 writes nothing";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u) << "and leaves an empty file";
}

TEST_F(DeviceFilesTest, WriteWholeFileFailures)
{
    const std::vector<uint8_t> data(512, 1);
    const fs::path inMissingFolder = drive.path() / "missing" / "OUT.BIN";
    // The missing folder is not created on the way.
    EXPECT_EQ(writeWholeFile(inMissingFolder.u8string().c_str(), data.data(), 512), 0);
    EXPECT_EQ(writeWholeFile("", data.data(), 512), 0);
    EXPECT_EQ(writeWholeFile(nullptr, data.data(), 512), 0);
    const fs::path file = drive.path() / "OUT.BIN";
    // Null data with a length is refused before the file is created. Length 0 differs: it succeeds
    // in leaving an empty file.
    EXPECT_EQ(writeWholeFile(file.u8string().c_str(), nullptr, 512), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DeviceFilesTest, SaveFileSafelyCreatesAndReplaces)
{
    const fs::path file = drive.path() / "game.md";
    const std::vector<uint8_t> first = patternBytes(300000, 1);
    std::string error;
    ASSERT_TRUE(saveFileSafely(file.u8string(), first.data(), first.size(), &error)) << error;
    EXPECT_EQ(readBytes(file), first);

    // Much shorter than the first save, so a leftover tail would show.
    const std::vector<uint8_t> second = patternBytes(1000, 2);
    ASSERT_TRUE(saveFileSafely(file.u8string(), second.data(), second.size(), &error)) << error;
    EXPECT_EQ(readBytes(file), second);
    EXPECT_EQ(folderEntries(drive.path()), (std::vector<std::string>{kDumpFileName, "game.md"}))
        << "no temporary file stays behind";

    // Null data is accepted when the length is 0, and the existing file becomes empty.
    ASSERT_TRUE(saveFileSafely(file.u8string(), nullptr, 0, &error)) << error;
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(DeviceFilesTest, SaveFileSafelyCanKeepAnExistingFile)
{
    const fs::path file = drive.path() / "game.md";
    writeBytes(file, {1, 2, 3});
    const std::vector<uint8_t> data = patternBytes(5000);
    std::string error;
    // With Existing::Keep a file already there makes the save fail with a message; its content
    // stays and no temporary file remains.
    EXPECT_FALSE(saveFileSafely(file.u8string(), data.data(), data.size(), &error, Existing::Keep));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(folderEntries(drive.path()), (std::vector<std::string>{kDumpFileName, "game.md"}));

    // Keep has no effect on a free name: the save works as it does by default.
    const fs::path fresh = drive.path() / "fresh.md";
    ASSERT_TRUE(saveFileSafely(fresh.u8string(), data.data(), data.size(), &error, Existing::Keep)) << error;
    EXPECT_EQ(readBytes(fresh), data);
    EXPECT_EQ(folderEntries(drive.path()), (std::vector<std::string>{kDumpFileName, "fresh.md", "game.md"}));
}

TEST_F(DeviceFilesTest, SaveFileSafelyTakesTheWholeUtf8Path)
{
    // "Dümp 名前 & co [1].sms": characters outside every 8-bit code page.
    const std::string name = "D\xC3\xBCmp \xE5\x90\x8D\xE5\x89\x8D & co [1].sms";
    // Joined as UTF-8 text. A path made from the plain string would be read in the system's code
    // page on Windows and give another name.
    const std::string path = (drive.path() / "").u8string() + name;
    const std::vector<uint8_t> data = patternBytes(4096);
    std::string error;
    ASSERT_TRUE(saveFileSafely(path, data.data(), data.size(), &error)) << error;
    EXPECT_EQ(readBytes(fs::u8path(path)), data);
    // Builds the path the other way, from the folder and the decoded name, to show that the file
    // carries the intended name and not its bytes misread.
    EXPECT_TRUE(fs::exists(drive.path() / fs::u8path(name)));
}

// File systems commonly allow 255 bytes in a name, so only 5 are left here. A temporary name made
// by adding a longer suffix to this one would fail although the target itself is valid.
TEST_F(DeviceFilesTest, SaveFileSafelyTakesTheLongestFileName)
{
    const std::string name = std::string(246, 'n') + ".bin";   // 250 bytes, within every system's limit
    const std::vector<uint8_t> data = patternBytes(3000);
    std::string error;
    ASSERT_TRUE(saveFileSafely((drive.path() / name).u8string(), data.data(), data.size(), &error)) << error;
    EXPECT_EQ(readBytes(drive.path() / name), data);
    EXPECT_EQ(folderEntries(drive.path()), (std::vector<std::string>{kDumpFileName, name}));
}

TEST_F(DeviceFilesTest, SaveFileSafelyFailureLeavesNothingBehind)
{
    const std::vector<uint8_t> data(100, 7);
    std::string error;
    const fs::path inMissingFolder = drive.path() / "missing" / "game.md";
    EXPECT_FALSE(saveFileSafely(inMissingFolder.u8string(), data.data(), data.size(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(inMissingFolder));

    // Renaming over a folder fails after the data was written: the folder
    // stays and the temporary file goes.
    const fs::path folder = drive.path() / "taken";
    fs::create_directory(folder);
    // The content lets the test tell a folder left alone from one removed and made again.
    writeBytes(folder / "inside", {1, 2, 3});
    // Cleared so that the check below sees a message from this call and not the one left by the
    // previous failure.
    error.clear();
    EXPECT_FALSE(saveFileSafely(folder.u8string(), data.data(), data.size(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(readBytes(folder / "inside"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(folderEntries(drive.path()), (std::vector<std::string>{kDumpFileName, "taken"}));

    error.clear();
    EXPECT_FALSE(saveFileSafely("", data.data(), data.size(), &error));
    EXPECT_FALSE(error.empty());
    // The error pointer may be null; the failure, here null data with a length of 10, is then told
    // by the result alone.
    EXPECT_FALSE(saveFileSafely((drive.path() / "x.md").u8string(), nullptr, 10, nullptr));
}

TEST(AlignedBufferTest, OwnsZeroedPageAlignedMemory)
{
    // 10000 is no multiple of a page: size() must give the requested length, not a rounded one.
    AlignedBuffer buffer(10000);
    ASSERT_TRUE(buffer.valid());
    EXPECT_EQ(buffer.size(), 10000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % AlignedBuffer::kAlignment, 0u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + 10000), std::vector<uint8_t>(10000, 0));

    // The address is kept to show that a move hands over the same memory without copying. The
    // source must end up invalid, or two owners would free one block.
    uint8_t *memory = buffer.data();
    AlignedBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.data(), memory);
    EXPECT_FALSE(buffer.valid());
    AlignedBuffer assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), memory);
    EXPECT_EQ(assigned.size(), 10000u);
    EXPECT_FALSE(AlignedBuffer(0).valid());

    // Only size and alignment are checked, as the content of this memory is not defined until
    // something writes it.
    AlignedBuffer raw = AlignedBuffer::uninitialized(5000);
    ASSERT_TRUE(raw.valid());
    EXPECT_EQ(raw.size(), 5000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw.data()) % AlignedBuffer::kAlignment, 0u);
    EXPECT_FALSE(AlignedBuffer::uninitialized(0).valid());
}

// A ROM-sized buffer, in large pages where the system has them: as aligned
// as any, usable to its last byte, and freed as allocated (the sanitizers
// check the pairing) also after a move.
TEST(AlignedBufferTest, RomSizedBuffersAreWholeAndAligned)
{
    // The two largest sizes, 5 MiB and 5 MiB + 1024, are not multiples of 2 MiB, a common size of
    // large pages, so the end of the buffer falls inside such a page.
    for (size_t size : {size_t(262144), size_t(1) << 20, size_t(5) << 20, (size_t(5) << 20) + 1024}) {
        AlignedBuffer buffer = AlignedBuffer::uninitialized(size);
        ASSERT_TRUE(buffer.valid());
        EXPECT_EQ(buffer.size(), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % AlignedBuffer::kAlignment, 0u);
        // Writes each byte, so memory missing at the tail would fault here or be caught by the
        // sanitizers.
        std::memset(buffer.data(), 0xA5, size);
        EXPECT_EQ(buffer.data()[size - 1], 0xA5);
        AlignedBuffer moved;
        moved = std::move(buffer);
        EXPECT_EQ(moved.size(), size);
        // `moved` still owns the block filled with 0xA5, so this buffer has memory of its own, and
        // its last byte must be zero from the constructor.
        AlignedBuffer zeroed(size);
        EXPECT_EQ(zeroed.data()[size - 1], 0);
    }
}

} // namespace
