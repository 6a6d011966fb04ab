// The Master System and Game Gear "TMR SEGA" header, and the checksum it
// states. Every function takes untrusted bytes and reads none past `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct MasterSystemHeader {
    uint32_t offset = 0;        // where "TMR SEGA" stands: 0x7FF0, 0x3FF0 or 0x1FF0
    uint16_t checksum = 0;      // little-endian at +0x0A
    uint32_t productCode = 0;   // BCD at +0x0C..+0x0D (low byte first, two digits each) plus the
                                // high nibble of +0x0E as the ten-thousands (and above) digit
    uint8_t version = 0;        // low nibble of +0x0E
    uint8_t regionCode = 0;     // high nibble of +0x0F: 3 SMS Japan, 4 SMS Export, 5 GG Japan,
                                // 6 GG Export, 7 GG International
    uint8_t sizeCode = 0;       // low nibble of +0x0F
};

// The 16-byte header at 0x7FF0, else 0x3FF0, else 0x1FF0: the first that
// starts with "TMR SEGA" and lies wholly inside the image's `length` bytes;
// nullopt when there is none.
std::optional<MasterSystemHeader> parseMasterSystemHeader(const uint8_t *rom, size_t length);

// Bytes the size code names: 0xA 8K, 0xB 16K, 0xC 32K, 0xD 48K, 0xE 64K,
// 0xF 128K, 0x0 256K, 0x1 512K, 0x2 1M; 0 for any other code.
uint32_t masterSystemSizeFromCode(uint8_t sizeCode);

// "SMS Japan", "SMS Export", "GG Japan", "GG Export", "GG International", or
// "" for other codes.
const char *masterSystemRegionName(uint8_t regionCode);

// The two ranges a 48K size code (0xD) may name; every other size code names
// one range, and both values give it.
enum class MasterSystemRange {
    // As documented for the console's BIOS: 0x0000-0xBFEF for 48K, the header
    // at 0x7FF0 and the checksum itself included (SMS Power calls it buggy).
    Documented,
    // 0x0000-0x7FEF, then 0x8000-0xBFFF for 48K: the header left out, as for
    // the larger sizes; some tools write this sum.
    HeaderLeftOut,
};

// The header's checksum recomputed: the 16-bit byte sum over the range the
// size code names; nullopt when the size code is unknown or the image is
// shorter than that range.
//   8K, 16K, 32K: 0 up to the size, less the last 16 bytes (0x1FF0, 0x3FF0, 0x7FF0)
//   48K:          see MasterSystemRange
//   64K and up:   0x0000-0x7FEF, then 0x8000 up to the size
// The range follows the size code alone: a header found elsewhere inside it
// is summed like any other bytes, as the console's BIOS does.
std::optional<uint16_t> masterSystemChecksum(const uint8_t *rom, size_t length, const MasterSystemHeader &header,
                                             MasterSystemRange range = MasterSystemRange::Documented);
