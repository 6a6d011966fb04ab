// Builds command sectors for the emulated dumper's tests, from the sector
// layout alone (not through the client's code).
#pragma once

#include <array>
#include <cstdint>

#include "emulator/EmuCrc.h"

using Sector = std::array<uint8_t, 512>;

inline void sealSector(Sector &sector)
{
    sector[0] = 0x5A;
    const uint16_t crc = emu::crc16Xmodem(sector.data(), 510);
    sector[510] = static_cast<uint8_t>(crc >> 8);
    sector[511] = static_cast<uint8_t>(crc);
}

inline Sector commandSector(uint16_t word, uint32_t busAddress, uint16_t value)
{
    Sector sector{};
    sector[1] = static_cast<uint8_t>(word);
    sector[2] = static_cast<uint8_t>(word >> 8);
    for (int i = 0; i < 4; ++i)
        sector[3 + i] = static_cast<uint8_t>(busAddress >> (8 * i));
    sector[7] = 1;
    sector[9] = static_cast<uint8_t>(value);
    sector[10] = static_cast<uint8_t>(value >> 8);
    sealSector(sector);
    return sector;
}

// CMD_BUS_WRITE of `value` to cartridge address `address`.
inline Sector busWriteSector(uint32_t address, uint16_t value)
{
    return commandSector(0x0613, 2 * address, value);
}
