// Command sectors as the dumper receives them, and the two CRCs.
#include "DeviceTestSupport.h"

#include <array>
#include <cstring>
#include <random>
#include <zlib.h>

namespace {

// Sends command sectors through the real write functions into a temporary folder that plays the
// dumper, then reads the command file back and compares it byte for byte. The fixture gives the
// folder an identity file and makes it the current drive, and each test starts from that state.
// Single writes, batches and raw buffers all end in the same 512-byte sector: a marker, the
// command, a CRC-16 in the last two bytes. The two checksum functions are tested after that
// against published check values, a slow reference and zlib, with no drive involved.
class CommandSectorsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The command file does not exist yet, and it is created only where an identity file lies.
        // Without this line the first write of a test would return 0.
        writeBytes(drive.path() / kDriverFileName, identityFile("HARIX-CMD"));
        // Set after the base set-up has run, so nothing done there can replace this choice of
        // drive.
        CurrentDevice.driveLetter = drive.drive();
    }
    // Reads the file afresh at each call, so it shows what the latest command left, including any
    // bytes a shorter write failed to cut off.
    std::vector<uint8_t> commandFile() const { return readBytes(drive.path() / kCommandFileName); }

    TempFolder drive;
};

// Expected bytes are literals, the trailer too: taking it from calcCrc16 would let an error in
// that function cancel itself out.
struct SectorCase {
    uint32_t address;
    int value;
    std::array<uint8_t, 4> busAddress;
    std::array<uint8_t, 2> valueBytes;
    std::array<uint8_t, 2> trailer;
};

TEST_F(CommandSectorsTest, BusWriteSectorsMatchTheKnownBytes)
{
    // The bus address is twice the lane address, low byte first: 0xFFFF * 2 = 0x1FFFE gives FE FF
    // 01 00. The value is low byte first as well, and 0x10005 keeps only 0x0005, so its trailer
    // equals that of value 5.
    const SectorCase cases[] = {
        {0xFFFF, 0, {0xFE, 0xFF, 0x01, 0x00}, {0x00, 0x00}, {0xF7, 0x9E}},
        {0xFFFD, 0, {0xFA, 0xFF, 0x01, 0x00}, {0x00, 0x00}, {0x71, 0xFB}},
        {0xFFFF, 5, {0xFE, 0xFF, 0x01, 0x00}, {0x05, 0x00}, {0xE1, 0xD1}},
        {0xFFFF, 0x10005, {0xFE, 0xFF, 0x01, 0x00}, {0x05, 0x00}, {0xE1, 0xD1}},   // cut to 16 bits
    };
    for (const SectorCase &c : cases) {
        SCOPED_TRACE("address " + std::to_string(c.address) + " value " + std::to_string(c.value));
        // The result counts the bytes of the whole sector, not of the value.
        ASSERT_EQ(writeByteLane(c.address, c.value), 512);
        const std::vector<uint8_t> sector = commandFile();
        ASSERT_EQ(sector.size(), 512u);
        const std::vector<uint8_t> head = {0x5A, 0x13, 0x06, c.busAddress[0], c.busAddress[1], c.busAddress[2],
                                           c.busAddress[3], 0x01, 0x00, c.valueBytes[0], c.valueBytes[1]};
        EXPECT_EQ(std::vector<uint8_t>(sector.begin(), sector.begin() + 11), head);
        // Bytes 11 to 509, 499 of them, must be zero: the CRC covers them, so stray content would
        // change the trailer as well.
        EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 11, sector.begin() + 510), std::vector<uint8_t>(499, 0));
        EXPECT_EQ(sector[510], c.trailer[0]);
        EXPECT_EQ(sector[511], c.trailer[1]);
    }
}

// A 16-bit cartridge's write: the even byte address is the bus address
// (the word address twice over), and the whole 16-bit value goes.
TEST_F(CommandSectorsTest, WordWritesCarryTheEvenByteAddressAndTheWholeValue)
{
    // Unlike SectorCase it holds no trailer; the test computes that from the sector, since the
    // known bytes above already pin the CRC.
    struct WordCase {
        uint32_t byteAddress;
        uint16_t value;
        std::array<uint8_t, 4> busAddress;
    };
    const WordCase cases[] = {
        {0xA130F0, 0x0001, {0xF0, 0x30, 0xA1, 0x00}},
        {0x200000, 0x12AB, {0x00, 0x00, 0x20, 0x00}},
        {0x200001, 0x00FF, {0x00, 0x00, 0x20, 0x00}},   // an odd address goes to its word
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE("address " + std::to_string(c.byteAddress));
        ASSERT_EQ(writeBusWord(c.byteAddress, c.value), 512);
        const std::vector<uint8_t> sector = commandFile();
        ASSERT_EQ(sector.size(), 512u);
        // The value goes low byte first, 0x12AB as AB 12, while the CRC below is stored high byte
        // first.
        const std::vector<uint8_t> head = {0x5A, 0x13, 0x06, c.busAddress[0], c.busAddress[1], c.busAddress[2],
                                           c.busAddress[3], 0x01, 0x00, uint8_t(c.value), uint8_t(c.value >> 8)};
        EXPECT_EQ(std::vector<uint8_t>(sector.begin(), sector.begin() + 11), head);
        // Covers bytes 0 to 509; the two trailer bytes cannot be part of their own sum.
        const uint16_t crc = calcCrc16(sector.data(), 510);
        EXPECT_EQ(sector[510], uint8_t(crc >> 8));
        EXPECT_EQ(sector[511], uint8_t(crc));
    }
}

// Several word writes go in one write of the file, each the sector that a
// write of its own sends, in their order.
TEST_F(CommandSectorsTest, SeveralWordWritesGoInOneWrite)
{
    // The middle address is odd, so the batch must round it down to 0x300000 just as a single
    // write does.
    const uint32_t addresses[] = {0x200000, 0x300001, 0xA130F0};
    const uint16_t values[] = {0x0003, 0x0201, 0x0000};
    std::vector<uint8_t> singles;
    for (size_t i = 0; i < 3; ++i) {
        // Each single write replaces the file, so its sector has to be collected before the next
        // one goes out.
        ASSERT_EQ(writeBusWord(addresses[i], values[i]), 512);
        const std::vector<uint8_t> sector = commandFile();
        singles.insert(singles.end(), sector.begin(), sector.end());
    }
    // Three sectors of 512 bytes. The comparison below fails if the order changes or a sector is
    // sealed differently in a batch.
    ASSERT_EQ(writeBusWords(addresses, values, 3), 1536);
    EXPECT_EQ(commandFile(), singles);
    EXPECT_EQ(writeBusWords(addresses, values, 0), 0);
}

TEST_F(CommandSectorsTest, TheMarkerOverwritesByteZeroAndTheTrailerCoversIt)
{
    std::vector<uint8_t> buffer(512, 0);
    // Any value but 0x5A serves here: it shows that the marker is put in by the call and not
    // expected from the caller.
    buffer[0] = 0xAA;
    buffer[1] = 0x13;
    buffer[2] = 0x06;
    ASSERT_EQ(sendCommandSectors(buffer.data(), 512), 512);
    EXPECT_EQ(buffer[0], 0x5A) << "sealed in the caller's buffer";
    // The buffer now holds the marker, so this sum includes 0x5A. Had the trailer been computed
    // before the marker was set, it would cover 0xAA and differ.
    const uint16_t crc = calcCrc16(buffer.data(), 510);
    EXPECT_EQ(buffer[510], crc >> 8);
    EXPECT_EQ(buffer[511], crc & 0xFF);
    EXPECT_EQ(commandFile(), buffer);
}

TEST_F(CommandSectorsTest, TwoSectorsGoOutInOneWriteEachSealed)
{
    std::vector<uint8_t> buffer(1024, 0);
    buffer[1] = 0x13;
    buffer[2] = 0x06;
    buffer[512 + 1] = 0x13;
    buffer[512 + 2] = 0x06;
    // The only difference between the two sectors. It makes their CRCs differ, which the last
    // check relies on.
    buffer[512 + 9] = 0x07;
    ASSERT_EQ(sendCommandSectors(buffer.data(), 1024), 1024);
    const std::vector<uint8_t> written = commandFile();
    ASSERT_EQ(written, buffer);
    // Each sector is sealed on its own: the second CRC starts afresh at byte 512 and does not run
    // on from the first.
    for (size_t s = 0; s < 1024; s += 512) {
        EXPECT_EQ(written[s], 0x5A);
        const uint16_t crc = calcCrc16(written.data() + s, 510);
        EXPECT_EQ(written[s + 510], crc >> 8);
        EXPECT_EQ(written[s + 511], crc & 0xFF);
    }
    // Guards against one trailer being copied to both sectors.
    EXPECT_NE(std::vector<uint8_t>(written.begin() + 510, written.begin() + 512),
              std::vector<uint8_t>(written.begin() + 1022, written.end()));
}

TEST_F(CommandSectorsTest, EachCommandReplacesTheFile)
{
    // The longer command goes first: if the next write did not truncate, the file would keep 1024
    // bytes and the size check would fail. The temporary vector lives until the call has returned.
    ASSERT_EQ(sendCommandSectors(std::vector<uint8_t>(1024, 0).data(), 1024), 1024);
    ASSERT_EQ(writeByteLane(0xFFFF, 3), 512);
    const std::vector<uint8_t> sector = commandFile();
    ASSERT_EQ(sector.size(), 512u);
    EXPECT_EQ(sector[9], 3);
}

TEST_F(CommandSectorsTest, RefusedWithoutWholeSectorsOrDrive)
{
    std::vector<uint8_t> buffer(1024, 0);
    // 700 is one sector and 188 bytes; the whole request is refused, and its complete first sector
    // is not sent either.
    EXPECT_EQ(sendCommandSectors(buffer.data(), 700), 0);
    EXPECT_EQ(sendCommandSectors(buffer.data(), 0), 0);
    EXPECT_EQ(sendCommandSectors(nullptr, 512), 0);
    // Checked while the drive is still valid, so the refusals above came before the file was
    // created.
    EXPECT_FALSE(fs::exists(drive.path() / kCommandFileName));

    CurrentDevice.driveLetter.clear();
    EXPECT_EQ(writeByteLane(0xFFFF, 0), 0);
    // A drive that is set but whose folder does not exist fails in the same way as no drive at
    // all.
    CurrentDevice.driveLetter = (drive.path() / "gone").u8string();
    EXPECT_EQ(writeByteLane(0xFFFF, 0), 0);
}

TEST_F(CommandSectorsTest, AMissingCommandFileIsCreatedOnlyOnTheDumper)
{
    // Without its identity file the folder is no longer the dumper (a lazy
    // unmount leaves the bare mount folder): nothing is created there.
    const fs::path identity = drive.path() / kDriverFileName;
    fs::remove(identity);
    EXPECT_EQ(writeByteLane(0xFFFF, 1), 0);
    EXPECT_TRUE(folderEntries(drive.path()).empty());

    fs::create_directory(identity);
    // A mere test for existence would accept this folder, so the identity has to be a regular
    // file.
    EXPECT_EQ(writeByteLane(0xFFFF, 1), 0) << "a folder in the identity file's place";
    EXPECT_EQ(folderEntries(drive.path()), std::vector<std::string>{kDriverFileName});

    // An existing command file is written as ever.
    const fs::path command = drive.path() / kCommandFileName;
    // The identity is still a folder at this point: the check applies to creating the command
    // file, not to writing one that is there. The 2000 old bytes must shrink to 512.
    writeBytes(command, std::vector<uint8_t>(2000, 'x'));
    ASSERT_EQ(writeByteLane(0xFFFF, 4), 512);
    const std::vector<uint8_t> sector = commandFile();
    ASSERT_EQ(sector.size(), 512u);
    EXPECT_EQ(sector[0], 0x5A);
    EXPECT_EQ(sector[9], 4);
}

// XMODEM starts from 0 and inverts nothing at the end, so no bytes give 0. 0x31C3 is its published
// check value for the nine digits.
TEST(ChecksumTest, Crc16IsXmodem)
{
    const char *check = "123456789";
    EXPECT_EQ(calcCrc16(reinterpret_cast<const uint8_t *>(check), 9), 0x31C3);
    // The same 0x5A that opens each command sector.
    const uint8_t marker = 'Z';
    EXPECT_EQ(calcCrc16(&marker, 1), 0xFBBF);
    EXPECT_EQ(calcCrc16(nullptr, 0), 0);
}

// Reference that handles one bit at a time without a table: it starts with all ones, shifts right
// with the reflected polynomial and inverts at the end. No bytes give ~0xFFFFFFFF = 0, as
// calcCrc32 must.
uint32_t bitwiseCrc32(const uint8_t *data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

TEST(ChecksumTest, Crc32KnownValues)
{
    EXPECT_EQ(calcCrc32(nullptr, 0), 0u);
    const uint8_t one = 0;
    // A valid pointer with length 0: the byte behind it must not be counted.
    EXPECT_EQ(calcCrc32(&one, 0), 0u) << "no bytes give 0";
    EXPECT_EQ(calcCrc32(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
    const char *fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(calcCrc32(reinterpret_cast<const uint8_t *>(fox), std::strlen(fox)), 0x414FA339u);
}

TEST(ChecksumTest, Crc32AgreesWithTheDefinitionAndZlib)
{
    // The fixed seed gives the same data in each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // 65537 leaves one byte over after blocks of any power of two from 2 to 65536; the last length
    // is 3 MiB.
    for (size_t length : {size_t(1), size_t(3), size_t(8192), size_t(65537), size_t(3) << 20}) {
        std::vector<uint8_t> data(length);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random());
        SCOPED_TRACE(length);
        const uint32_t crc = calcCrc32(data.data(), data.size());
        EXPECT_EQ(crc, bitwiseCrc32(data.data(), data.size()));
        // The inner call with a null pointer returns zlib's starting value. crc32_z takes the
        // length as size_t.
        EXPECT_EQ(crc, static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), data.data(), data.size())));
    }
}

} // namespace
