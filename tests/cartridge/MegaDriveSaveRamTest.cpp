// The Mega Drive header's save RAM field on canned bytes: the lanes each
// type names, the size its range holds, and bytes that are no field.
#include <gtest/gtest.h>

#include <vector>

#include "cartridge/MegaDriveSaveRam.h"

namespace {

// Puts a save RAM field at 0x1B0 of a blank-filled image and checks what parseMegaDriveSaveRam
// reads from it. The table test runs each row through withField and compares every part of the
// parsed field; the last test shortens the image, passes null or spoils the mark, and expects no
// field.
std::vector<uint8_t> withField(uint8_t type, uint32_t first, uint32_t last)
{
    std::vector<uint8_t> rom(0x200, 0x20);
    rom[0x1B0] = 'R';
    rom[0x1B1] = 'A';
    rom[0x1B2] = type;
    rom[0x1B3] = 0x20;
    for (int i = 0; i < 4; ++i) {
        // Addresses are stored big-endian: 0x200001 becomes 00 20 00 01.
        rom[0x1B4 + size_t(i)] = uint8_t(first >> (24 - 8 * i));
        rom[0x1B8 + size_t(i)] = uint8_t(last >> (24 - 8 * i));
    }
    return rom;
}

struct FieldCase {
    const char *what;
    uint8_t type;
    uint32_t first, last;
    MegaDriveSaveRam::Kind kind;
    MegaDriveSaveRam::Lanes lanes;
    // On one lane only every second address counts: (0x203FFF - 0x200001) / 2 + 1 = 8192. On both
    // lanes it is 0x1FFF + 1 = 8192. A backwards or oversized range still parses, but holds 0
    // bytes.
    uint32_t bytes;
};

TEST(MegaDriveSaveRam, TypesLanesAndSizes)
{
    using K = MegaDriveSaveRam::Kind;
    using L = MegaDriveSaveRam::Lanes;
    const FieldCase cases[] = {
        {"8 KiB on the odd bytes", 0xF8, 0x200001, 0x203FFF, K::Ram, L::Odd, 8192},
        {"odd, volatile", 0xB8, 0x200001, 0x203FFF, K::Ram, L::Odd, 8192},
        {"32 KiB on the odd bytes", 0xF8, 0x200001, 0x20FFFF, K::Ram, L::Odd, 32768},
        {"even bytes", 0xF0, 0x200000, 0x203FFE, K::Ram, L::Even, 8192},
        {"both lanes", 0xE0, 0x200000, 0x201FFF, K::Ram, L::Both, 8192},
        {"a serial EEPROM", 0xE8, 0x200001, 0x200001, K::Eeprom, L::Odd, 1},
        {"backwards", 0xF8, 0x203FFF, 0x200001, K::Ram, L::Odd, 0},
        {"past the cartridge's space", 0xF8, 0x200001, 0x7FFFFFFF, K::Ram, L::Odd, 0},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> rom = withField(c.type, c.first, c.last);
        const auto field = parseMegaDriveSaveRam(rom.data(), rom.size());
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->kind, c.kind);
        // The EEPROM row's lanes are only a filler and are not compared.
        if (c.kind == K::Ram) {
            EXPECT_EQ(field->lanes, c.lanes);
        }
        EXPECT_EQ(field->first, c.first);
        EXPECT_EQ(field->last, c.last);
        EXPECT_EQ(field->type, c.type);
        EXPECT_EQ(field->bytes(), c.bytes);
    }
}

TEST(MegaDriveSaveRam, NoFieldWithoutItsMarkOrItsBytes)
{
    std::vector<uint8_t> rom = withField(0xF8, 0x200001, 0x203FFF);
    // The last address byte is at 0x1BB, so 0x1BC bytes are the fewest that hold the field.
    EXPECT_FALSE(parseMegaDriveSaveRam(rom.data(), 0x1BB).has_value()) << "ends one byte short";
    EXPECT_TRUE(parseMegaDriveSaveRam(rom.data(), 0x1BC).has_value());
    EXPECT_FALSE(parseMegaDriveSaveRam(nullptr, 0x200).has_value());
    rom[0x1B1] = 'X';
    EXPECT_FALSE(parseMegaDriveSaveRam(rom.data(), rom.size()).has_value());
}

}   // namespace
