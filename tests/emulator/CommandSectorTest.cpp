// Command sector checks of the emulated dumper and its checksums.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/CommandSector.h"
#include "emulator/EmuCrc.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

TEST(EmuChecksums, StandardCheckValues)
{
    const char *text = "123456789";
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    EXPECT_EQ(emu::crc16Xmodem(bytes, 9), 0x31C3);
    EXPECT_EQ(emu::crc32Ieee(bytes, 9), 0xCBF43926u);
    // An empty input returns the starting value, which is 0 for this variant, with no final
    // inversion.
    EXPECT_EQ(emu::crc16Xmodem(bytes, 0), 0);
}

// The expected bytes are written out, not computed. Bytes 11 to 509 are zero in each vector, and
// the trailer at 510 and 511 holds the CRC of bytes 0 to 509, high byte first.
struct SectorVector {
    uint32_t address;
    uint16_t value;
    std::vector<uint8_t> head;   // bytes 0..10
    uint8_t trailerHigh, trailerLow;
};

// Known-good sectors of the bus write command, byte for byte.
TEST(EmuCommandSector, BusWriteVectorsDecodeAsOk)
{
    const SectorVector vectors[] = {
        {0xFFFF, 0, {0x5A, 0x13, 0x06, 0xFE, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}, 0xF7, 0x9E},
        {0xFFFD, 0, {0x5A, 0x13, 0x06, 0xFA, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x71, 0xFB},
        {0xFFFF, 5, {0x5A, 0x13, 0x06, 0xFE, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x05, 0x00}, 0xE1, 0xD1},
    };
    for (const SectorVector &v : vectors) {
        SCOPED_TRACE(v.address);
        Sector literal{};
        std::memcpy(literal.data(), v.head.data(), v.head.size());
        literal[510] = v.trailerHigh;
        literal[511] = v.trailerLow;
        // Builder and decoder are each held against the literal bytes, so a mistake they share,
        // such as a wrong byte order, cannot cancel out.
        EXPECT_EQ(busWriteSector(v.address, v.value), literal);

        const emu::DecodedSector decoded = emu::decodeSector(literal.data());
        EXPECT_EQ(decoded.status, emu::SectorStatus::Ok);
        EXPECT_EQ(decoded.word, 0x0613);
        // The sector carries twice the cartridge address: 0xFFFD goes out as 0x1FFFA, stored as FA
        // FF 01 00.
        EXPECT_EQ(decoded.busAddress, 2 * v.address);
        EXPECT_EQ(decoded.count, 1);
        EXPECT_EQ(decoded.value, v.value);
    }
}

TEST(EmuCommandSector, FaultySectorsAreClassified)
{
    struct Case {
        const char *name;
        void (*spoil)(Sector &);
        emu::SectorStatus expected;
    };
    // Zeroing byte 0 also breaks the checksum, yet BadMarker is expected, so the decoder must test
    // the marker before the CRC.
    const Case cases[] = {
        {"sound", [](Sector &) {}, emu::SectorStatus::Ok},
        {"marker missing", [](Sector &s) { s[0] = 0x00; }, emu::SectorStatus::BadMarker},
        // A wrong marker is reported as such even when the trailer covers it.
        {"marker wrong, trailer resealed",
         [](Sector &s) {
             s[0] = 'Y';
             const uint16_t crc = emu::crc16Xmodem(s.data(), 510);
             s[510] = static_cast<uint8_t>(crc >> 8);
             s[511] = static_cast<uint8_t>(crc);
         },
         emu::SectorStatus::BadMarker},
        {"trailer bytes swapped", [](Sector &s) { std::swap(s[510], s[511]); }, emu::SectorStatus::BadCrc},
        {"payload bit flipped", [](Sector &s) { s[9] ^= 0x01; }, emu::SectorStatus::BadCrc},
        {"last covered byte changed", [](Sector &s) { s[509] = 0x80; }, emu::SectorStatus::BadCrc},
        {"unknown command word",
         [](Sector &s) {
             // The word becomes 0x0614. Without the new seal the old trailer would no longer
             // match, and the case would not isolate the command word.
             s[1] = 0x14;
             sealSector(s);
         },
         emu::SectorStatus::Unknown},
        {"command word byte-swapped",
         [](Sector &s) {
             // Stored as 06 13, the little-endian word reads 0x1306.
             s[1] = 0x06;
             s[2] = 0x13;
             sealSector(s);
         },
         emu::SectorStatus::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh sector in place, so faults do not add up from case to case.
        Sector sector = busWriteSector(0xFFFF, 3);
        c.spoil(sector);
        EXPECT_EQ(emu::decodeSector(sector.data()).status, c.expected);
    }
}

}  // namespace
