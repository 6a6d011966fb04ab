// The Mega Drive's cartridge bus, as the mappers of its cartridges see it.
#pragma once

#include <cstdint>

#include "core/MapperPort.h"

// The cartridge answers at byte addresses 0x000000-0x3FFFFF only.
constexpr uint32_t kMegaDriveBusSize = 0x400000;

// The register whose bit 0 maps save RAM over a ROM above 2 MiB is the odd
// byte 0xA130F1: written as the word at 0xA130F0. 0 maps the ROM.
constexpr uint32_t kMegaDriveRamRegister = 0xA130F0;
inline BusWrite mapRomOverSaveRam()
{
    return {kMegaDriveRamRegister, 0};
}
