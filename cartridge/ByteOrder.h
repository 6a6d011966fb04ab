// Big-endian fields of cartridge headers (the Mega Drive's 68000 order).
#pragma once

#include <cstdint>

inline uint16_t bigEndian16(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

inline uint32_t bigEndian32(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16
        | static_cast<uint32_t>(at[2]) << 8 | at[3];
}
