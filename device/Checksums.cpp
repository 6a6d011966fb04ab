// CRC-16/XMODEM for command-sector trailers, CRC-32 for cartridge keys and files.
#include "device/DeviceLink.h"

#include <array>
#include <zlib.h>

namespace {

// Works out the CRC of each single byte value at compile time. For i = 1 the value starts as
// 0x0100, seven shifts bring it to 0x8000, and the eighth drops that bit and leaves 0x1021.
constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t value = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = makeCrc16Table();

} // namespace

uint16_t calcCrc16(const uint8_t *data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t calcCrc32(const uint8_t *data, size_t length)
{
    if (!data || length == 0)
        return 0;
    return static_cast<uint32_t>(crc32_z(0, data, length));
}

uint32_t continueCrc32(uint32_t crc, const uint8_t *data, size_t length)
{
    // An empty chunk keeps the CRC so far; zlib answers a null buffer with 0, which would start
    // the sum afresh.
    if (!data || length == 0)
        return crc;
    return static_cast<uint32_t>(crc32_z(crc, data, length));
}
