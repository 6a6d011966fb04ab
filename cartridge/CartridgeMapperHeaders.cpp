/*
 * Judges from header bytes alone, by their structure and the values they declare, which mapper a
 * cartridge uses.
 */
#include "cartridge/CartridgeMapperHeaders.h"

#include "cartridge/MegaDriveHeader.h"

namespace {
constexpr uint32_t kMegaDriveBusEnd = 0x3FFFFF;
}   // namespace

std::optional<CodemastersHeader> parseCodemastersHeader(const uint8_t *header, size_t length)
{
    if (!header || length < kCodemastersHeaderLength)
        return std::nullopt;
    CodemastersHeader parsed;
    parsed.banks = header[0];
    for (size_t i = 0; i < sizeof parsed.built; ++i)
        parsed.built[i] = header[1 + i];
    parsed.checksum = static_cast<uint16_t>(header[6] | header[7] << 8);
    const uint32_t complement = static_cast<uint32_t>(header[8] | header[9] << 8);
    // Added in 32 bits, as the sum needs 17: 0x1234 and 0xEDCC give 0x10000. A checksum of 0 never
    // passes, since its complement would not fit in the 16-bit field.
    if (parsed.banks < 2 || uint32_t(parsed.checksum) + complement != 0x10000)
        return std::nullopt;
    for (size_t i = 10; i < kCodemastersHeaderLength; ++i) {
        if (header[i] != 0)
            return std::nullopt;
    }
    return parsed;
}

bool megaDriveHeaderAsksFor315_5779(const MegaDriveHeader &header)
{
    return header.romEnd > kMegaDriveBusEnd || header.systemName.compare(0, 8, "SEGA SSF") == 0;
}
