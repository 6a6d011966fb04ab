/*
 * Copies the fields of a Mega Drive header out of a ROM image and recomputes the image's checksum.
 * Parsing comes first: megaDriveHeaderRomSize judges the ROM end it read, and megaDriveRomChecksum
 * uses that size, or the whole image's length, as the bound it hands to megaDriveChecksum. No
 * state is kept between calls.
 */
#include "cartridge/MegaDriveHeader.h"

#include <cstring>

#include "cartridge/ByteOrder.h"

namespace {

constexpr size_t kHeaderEnd = 0x200;

// Checks no bounds itself: the caller must have checked the length. The explicit size keeps NULs
// and padding in the string.
std::string field(const uint8_t *rom, size_t offset, size_t size)
{
    return std::string(reinterpret_cast<const char *>(rom + offset), size);
}

}   // namespace

std::optional<MegaDriveHeader> parseMegaDriveHeader(const uint8_t *rom, size_t length)
{
    // Every field lies below 0x200: one length check covers them all.
    if (!rom || length < kHeaderEnd || std::memcmp(rom + 0x100, "SEGA", 4) != 0)
        return std::nullopt;
    MegaDriveHeader header;
    header.systemName = field(rom, 0x100, 16);
    header.copyright = field(rom, 0x110, 16);
    header.domesticTitle = field(rom, 0x120, 48);
    header.overseasTitle = field(rom, 0x150, 48);
    header.serial = field(rom, 0x180, 14);
    header.checksum = bigEndian16(rom + 0x18E);
    header.deviceSupport = field(rom, 0x190, 16);
    header.romStart = bigEndian32(rom + 0x1A0);
    header.romEnd = bigEndian32(rom + 0x1A4);
    header.ramStart = bigEndian32(rom + 0x1A8);
    header.ramEnd = bigEndian32(rom + 0x1AC);
    header.backupRam = rom[0x1B0] == 'R' && rom[0x1B1] == 'A';
    header.region = field(rom, 0x1F0, 3);
    return header;
}

uint16_t megaDriveChecksum(const uint8_t *rom, size_t length)
{
    if (!rom || length <= kHeaderEnd)
        return 0;
    // The sum may wrap at 32 bits without harm, as only its low 16 bits are returned. The bytes 12
    // 34 56 add 0x1234 and 0x5600, which gives 0x6834.
    uint32_t sum = 0;
    size_t i = kHeaderEnd;
    for (; i + 1 < length; i += 2)
        sum += bigEndian16(rom + i);
    if (i < length)
        sum += static_cast<uint32_t>(rom[i]) << 8;
    return static_cast<uint16_t>(sum);
}

uint32_t megaDriveHeaderRomSize(const MegaDriveHeader &header, uint32_t limit)
{
    // romEnd is the last byte's address; 64 bits keep 0xFFFFFFFF + 1 from wrapping to 0.
    const uint64_t size = static_cast<uint64_t>(header.romEnd) + 1;
    // A romEnd of 0x7FFFF gives 0x80000. The cast loses nothing, because the size is at most the
    // 32-bit limit.
    return size > kHeaderEnd && size <= limit ? static_cast<uint32_t>(size) : 0;
}

uint16_t megaDriveRomChecksum(const uint8_t *rom, size_t length, const MegaDriveHeader &header, uint32_t limit)
{
    const uint32_t romSize = megaDriveHeaderRomSize(header, limit);
    return megaDriveChecksum(rom, romSize != 0 && romSize <= length ? romSize : length);
}
