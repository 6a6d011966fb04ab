// Reads fields of a cartridge image in the tests of the emulated dumper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The big-endian 32-bit field at `offset` (the Mega Drive header's order).
inline uint32_t be32At(const std::vector<uint8_t> &image, size_t offset)
{
    return static_cast<uint32_t>(image[offset]) << 24 | image[offset + 1] << 16 | image[offset + 2] << 8 |
           image[offset + 3];
}
