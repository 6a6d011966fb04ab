// Where a Mega Drive cartridge's save RAM answers on the 16-bit bus, as its
// header's extra memory field declares it (public hardware documentation):
//   0x1B0 "RA", 0x1B2 type, 0x1B3 0x20 (0x40 for an EEPROM),
//   0x1B4 first byte address, 0x1B8 last byte address (big-endian).
// Types: 0xF8 RAM on the odd bytes, 0xB8 the same but volatile, 0xF0 on the
// even bytes, 0xE0 on both; 0xE8 is a serial EEPROM, which is no RAM on the
// bus. The byte at 0x1B3 is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

struct MegaDriveRamWiring {
    enum class Lanes { None, Odd, Even, Both };

    static constexpr size_t kFieldOffset = 0x1B0;
    static constexpr size_t kFieldEnd = 0x1BC;
    // Where RAM sits when the header declares none: 8 KiB there is the usual
    // 0x200001..0x203FFF.
    static constexpr uint32_t kDefaultFirst = 0x200001;
    // The 68000's address bus: a field that reaches past it is no wiring.
    static constexpr uint32_t kLastBusAddress = 0xFFFFFF;

    Lanes lanes = Lanes::None;
    uint32_t first = 0;   // first and last byte address, both included
    uint32_t last = 0;

    bool wired() const { return lanes != Lanes::None; }
    // Whether the RAM drives the byte at `address` (in range, on its lane).
    bool answersAt(uint64_t address) const;
    // RAM byte behind an address where answersAt() holds: consecutive bytes
    // of its lane (or of both lanes) are consecutive RAM bytes from `first`.
    uint64_t ramIndex(uint64_t address) const;
};

// How the cartridge `image` wires `ramBytes` bytes of save RAM. None without
// RAM (ramBytes 0), for an EEPROM or an unknown type, or for a field whose
// last address lies before its first or past the bus. Without an "RA" field,
// the RAM takes the odd bytes from kDefaultFirst, one for each of its bytes.
MegaDriveRamWiring megaDriveRamWiring(const std::vector<uint8_t> &image, size_t ramBytes);

}  // namespace emu
