// The Mega Drive header's extra memory field: "RA" at 0x1B0, a type byte
// pair at 0x1B2 and the first and last byte address at 0x1B4 and 0x1B8
// (32-bit big-endian). Bits 4 and 3 of the type's first byte tell the lanes:
// 11 the odd bytes, 10 the even bytes, 00 both, 01 a serial EEPROM, which is
// no RAM on the bus. Takes untrusted bytes and reads none past `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct MegaDriveSaveRam {
    enum class Kind { Ram, Eeprom };
    enum class Lanes { Odd, Even, Both };
    Kind kind = Kind::Ram;
    Lanes lanes = Lanes::Odd;
    uint8_t type = 0;     // the type's first byte, as stored
    uint32_t first = 0;   // byte addresses, inclusive
    uint32_t last = 0;

    // Bytes of RAM the range holds on its lanes; 0 for a range that is
    // empty, backwards, or outside the cartridge's 4 MiB of address space.
    uint32_t bytes() const;
};

// The field of a ROM image given by its first `length` bytes; nullopt when
// the bytes end before 0x1BC or there is no "RA" at 0x1B0.
std::optional<MegaDriveSaveRam> parseMegaDriveSaveRam(const uint8_t *rom, size_t length);
