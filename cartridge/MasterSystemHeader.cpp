#include "cartridge/MasterSystemHeader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 16;

unsigned bcd(uint8_t byte)
{
    // Nibbles above 9 are not decimal; they count with their value, so a
    // broken header still gives a number to show.
    return (byte >> 4) * 10u + (byte & 0x0F);
}

uint32_t byteSum(const uint8_t *begin, const uint8_t *end)
{
    uint32_t sum = 0;
    for (const uint8_t *p = begin; p < end; ++p)
        sum += *p;
    return sum;
}

}   // namespace

std::optional<MasterSystemHeader> parseMasterSystemHeader(const uint8_t *rom, size_t length)
{
    if (!rom)
        return std::nullopt;
    for (const uint32_t offset : {0x7FF0u, 0x3FF0u, 0x1FF0u}) {
        if (length < offset + kHeaderSize || std::memcmp(rom + offset, "TMR SEGA", 8) != 0)
            continue;
        const uint8_t *h = rom + offset;
        MasterSystemHeader header;
        header.offset = offset;
        header.checksum = static_cast<uint16_t>(h[0x0A] | h[0x0B] << 8);
        header.productCode = (h[0x0E] >> 4) * 10000u + bcd(h[0x0D]) * 100u + bcd(h[0x0C]);
        header.version = h[0x0E] & 0x0F;
        header.regionCode = h[0x0F] >> 4;
        header.sizeCode = h[0x0F] & 0x0F;
        return header;
    }
    return std::nullopt;
}

uint32_t masterSystemSizeFromCode(uint8_t sizeCode)
{
    switch (sizeCode) {
    case 0xA: return 8 * 1024;
    case 0xB: return 16 * 1024;
    case 0xC: return 32 * 1024;
    case 0xD: return 48 * 1024;
    case 0xE: return 64 * 1024;
    case 0xF: return 128 * 1024;
    case 0x0: return 256 * 1024;
    case 0x1: return 512 * 1024;
    case 0x2: return 1024 * 1024;
    default: return 0;
    }
}

const char *masterSystemRegionName(uint8_t regionCode)
{
    switch (regionCode) {
    case 3: return "SMS Japan";
    case 4: return "SMS Export";
    case 5: return "GG Japan";
    case 6: return "GG Export";
    case 7: return "GG International";
    default: return "";
    }
}

std::optional<uint16_t> masterSystemChecksum(const uint8_t *rom, size_t length, const MasterSystemHeader &header,
                                             MasterSystemRange range)
{
    const size_t size = masterSystemSizeFromCode(header.sizeCode);
    if (!rom || size == 0 || length < size)
        return std::nullopt;
    // The 16 bytes left out end at the range's end, or at 0x8000 for larger
    // ranges: where a header of that size stands. The documented 48K range
    // is the exception: it runs on to 0xBFEF, over the header at 0x7FF0.
    const size_t skipEnd = size == 0xC000 && range == MasterSystemRange::Documented ? size
                                                                                     : std::min<size_t>(size, 0x8000);
    const uint32_t sum = byteSum(rom, rom + skipEnd - kHeaderSize) + byteSum(rom + skipEnd, rom + size);
    return static_cast<uint16_t>(sum);
}
