#include "emulator/EmuCrc.h"

#include <array>

#include <zlib.h>

namespace emu {

namespace {

// The register after shifting one byte through it, bit by bit, from the
// polynomial's definition: entry b is the CRC of the byte b alone.
std::array<uint16_t, 256> byteSteps()
{
    std::array<uint16_t, 256> steps{};
    for (int byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
        steps[static_cast<size_t>(byte)] = crc;
    }
    return steps;
}

}  // namespace

uint16_t crc16Xmodem(const uint8_t *data, size_t length)
{
    static const std::array<uint16_t, 256> steps = byteSteps();
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ steps[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t crc32Ieee(const uint8_t *data, size_t length)
{
    // zlib takes uInt lengths; feed large buffers in pieces.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace emu
