// What a cartridge's own bytes say of its mapper, on canned bytes: the
// Codemasters header by its structure alone, and the Mega Drive header that
// asks for the 315-5779.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cartridge/CartridgeMapperHeaders.h"
#include "cartridge/MegaDriveHeader.h"

namespace {

// 16 banks, 24.01.94 13:45, checksum 0x1234 and its complement.
std::vector<uint8_t> codemasters()
{
    // A bank count, five date and time bytes, then two words stored low byte first: 0x34 0x12 is
    // 0x1234 and 0xCC 0xED is 0xEDCC, which is 0x10000 - 0x1234.
    return {0x10, 0x24, 0x01, 0x94, 0x13, 0x45, 0x34, 0x12, 0xCC, 0xED, 0, 0, 0, 0, 0, 0};
}

TEST(CodemastersHeader, KnownByItsStructure)
{
    struct Case {
        const char *what;
        size_t at;          // byte changed (16: none)
        uint8_t value;
        size_t length;
        bool found;
    };
    // Each refused case breaks one rule and keeps the rest intact, so a failure names the rule.
    // The date is free: even 0xFF, no decimal digit pair, passes.
    const Case cases[] = {
        {"a header", 16, 0, 16, true},
        {"any date", 3, 0xFF, 16, true},
        {"one byte short", 16, 0, 15, false},
        {"one bank: the header cannot lie in bank 1", 0, 1, 16, false},
        {"no banks", 0, 0, 16, false},
        {"complement off by one", 8, 0xCD, 16, false},
        {"a byte that should be zero", 13, 0x01, 16, false},
        {"the last of the zeros", 15, 0x20, 16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = codemasters();
        // Index 16 lies past the 16 bytes and leaves the header as built.
        if (c.at < bytes.size())
            bytes[c.at] = c.value;
        const auto header = parseCodemastersHeader(bytes.data(), c.length);
        ASSERT_EQ(header.has_value(), c.found);
        if (header) {
            // 16 banks of 16 KiB make 0x40000 bytes.
            EXPECT_EQ(header->romSize(), 16u * 0x4000);
            EXPECT_EQ(header->checksum, 0x1234);
        }
    }
    // A checksum of 0 would have a complement of 0x10000, which no word holds.
    const std::vector<uint8_t> zeros{0x10, 0x24, 0x01, 0x94, 0x13, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Both words are 0 here, and a check that adds them modulo 65536 would take that for a match.
    EXPECT_FALSE(parseCodemastersHeader(zeros.data(), zeros.size()));
    EXPECT_FALSE(parseCodemastersHeader(nullptr, 16));
}

TEST(MegaDriveMapperHeader, AsksFor315_5779)
{
    struct Case {
        const char *what;
        const char *system;
        uint32_t romEnd;
        bool asks;
    };
    // romEnd is the last address, not a size: 0x3FFFFF is exactly 4 MiB and 0x400000 one byte
    // more. The SSF names ask for the mapper even at 1 MiB.
    const Case cases[] = {
        {"4 MiB", "SEGA MEGA DRIVE ", 0x3FFFFF, false},
        {"5 MiB", "SEGA MEGA DRIVE ", 0x4FFFFF, true},
        {"4 MiB and a byte", "SEGA GENESIS    ", 0x400000, true},
        {"homebrew on the mapper", "SEGA SSF        ", 0x0FFFFF, true},
        {"SEGA SSF2 is still SEGA SSF", "SEGA SSF2       ", 0x0FFFFF, true},
        {"another system", "SEGA SS         ", 0x0FFFFF, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rom(0x200, 0);
        std::memcpy(rom.data() + 0x100, c.system, 16);
        // Big-endian: 0x4FFFFF is stored as 00 4F FF FF.
        for (int i = 0; i < 4; ++i)
            rom[0x1A4 + size_t(i)] = uint8_t(c.romEnd >> (24 - 8 * i));
        const auto header = parseMegaDriveHeader(rom.data(), rom.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(megaDriveHeaderAsksFor315_5779(*header), c.asks);
    }
}

}  // namespace
