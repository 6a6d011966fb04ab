/*
 * Turns the extra memory field of a cartridge image into a range of bus addresses and a byte lane,
 * then finds the RAM byte behind a single address. megaDriveRamWiring() fills in the result only
 * after its checks pass, so an early return yields an unwired one; ramIndex() relies on
 * answersAt() having held.
 */
#include "emulator/MegaDriveRamWiring.h"

namespace emu {

namespace {

// The caller must make sure that four bytes exist at offset; hasField does so below.
uint32_t be32At(const std::vector<uint8_t> &image, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | image[offset + i];
    return value;
}

// The first address of [first, ...] on the RAM's lane.
uint64_t firstOnLane(const MegaDriveRamWiring &wiring)
{
    switch (wiring.lanes) {
    case MegaDriveRamWiring::Lanes::Odd: return wiring.first | 1u;
    // Rounds an odd start up: 0x200001 gives 0x200002. The sum is made in 64 bits so that
    // 0xFFFFFFFF does not wrap to 0.
    case MegaDriveRamWiring::Lanes::Even: return (static_cast<uint64_t>(wiring.first) + 1) & ~uint64_t{1};
    case MegaDriveRamWiring::Lanes::Both:
    case MegaDriveRamWiring::Lanes::None: break;
    }
    return wiring.first;
}

}  // namespace

bool MegaDriveRamWiring::answersAt(uint64_t address) const
{
    if (address < first || address > last)
        return false;
    switch (lanes) {
    case Lanes::Odd: return (address & 1) == 1;
    case Lanes::Even: return (address & 1) == 0;
    case Lanes::Both: return true;
    case Lanes::None: break;
    }
    return false;
}

uint64_t MegaDriveRamWiring::ramIndex(uint64_t address) const
{
    const uint64_t from = firstOnLane(*this);
    // One lane has every second address: with odd bytes from 0x200001, address 0x200005 is RAM
    // byte 2.
    return lanes == Lanes::Both ? address - from : (address - from) / 2;
}

MegaDriveRamWiring megaDriveRamWiring(const std::vector<uint8_t> &image, size_t ramBytes)
{
    MegaDriveRamWiring wiring;
    if (ramBytes == 0)
        return wiring;
    const bool hasField = image.size() >= MegaDriveRamWiring::kFieldEnd &&
                          image[MegaDriveRamWiring::kFieldOffset] == 'R' &&
                          image[MegaDriveRamWiring::kFieldOffset + 1] == 'A';
    if (!hasField) {
        // Odd addresses lie two apart, so 8192 bytes end at 0x200001 + 0x4000 - 2 = 0x203FFF. The
        // 64-bit sum keeps a large RAM from wrapping back below the bus limit.
        const uint64_t last = MegaDriveRamWiring::kDefaultFirst + 2 * static_cast<uint64_t>(ramBytes) - 2;
        if (last > MegaDriveRamWiring::kLastBusAddress)
            return wiring;
        wiring.lanes = MegaDriveRamWiring::Lanes::Odd;
        wiring.first = MegaDriveRamWiring::kDefaultFirst;
        wiring.last = static_cast<uint32_t>(last);
        return wiring;
    }

    MegaDriveRamWiring::Lanes lanes = MegaDriveRamWiring::Lanes::None;
    switch (image[MegaDriveRamWiring::kFieldOffset + 2]) {
    case 0xF8:
    case 0xB8: lanes = MegaDriveRamWiring::Lanes::Odd; break;
    case 0xF0: lanes = MegaDriveRamWiring::Lanes::Even; break;
    case 0xE0: lanes = MegaDriveRamWiring::Lanes::Both; break;
    default: return wiring;   // 0xE8, an EEPROM, or a type no cartridge uses
    }
    const uint32_t first = be32At(image, MegaDriveRamWiring::kFieldOffset + 4);
    const uint32_t last = be32At(image, MegaDriveRamWiring::kFieldOffset + 8);
    // The range is not compared with ramBytes, so it may span more or fewer bytes than the RAM
    // has.
    if (last < first || last > MegaDriveRamWiring::kLastBusAddress)
        return wiring;
    wiring.lanes = lanes;
    wiring.first = first;
    wiring.last = last;
    return wiring;
}

}  // namespace emu
