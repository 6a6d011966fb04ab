// Fuzz target: the Master System header and its checksum on any bytes, whole
// and shortened, the checksum also under every other size code and both 48K
// ranges; and the Codemasters header, on the bytes at 0x7FE0 and on the
// input's own first bytes.
#include "FuzzChecks.h"

#include "cartridge/CartridgeMapperHeaders.h"
#include "cartridge/MasterSystemHeader.h"

#include <cstddef>
#include <cstdint>

namespace {

void fuzzCodemasters(const uint8_t *header, size_t length)
{
    const auto parsed = parseCodemastersHeader(header, length);
    if (!parsed)
        return;
    require(length >= kCodemastersHeaderLength && parsed->banks >= 2 && parsed->checksum != 0);
    require(parsed->romSize() == uint32_t(parsed->banks) * 0x4000);
    for (size_t i = 10; i < kCodemastersHeaderLength; ++i)
        require(header[i] == 0);
}

void fuzzImage(const uint8_t *data, size_t size)
{
    fuzzCodemasters(data, size);
    if (size > kCodemastersHeaderOffset)
        fuzzCodemasters(data + kCodemastersHeaderOffset, size - kCodemastersHeaderOffset);
    const auto header = parseMasterSystemHeader(data, size);
    if (!header)
        return;
    require(header->offset == 0x7FF0 || header->offset == 0x3FF0 || header->offset == 0x1FF0);
    require(header->offset + 16 <= size);
    require(header->version < 16 && header->regionCode < 16 && header->sizeCode < 16);
    masterSystemRegionName(header->regionCode);

    MasterSystemHeader other = *header;
    for (uint8_t code = 0; code < 16; ++code) {
        other.sizeCode = code;
        const uint32_t rangeSize = masterSystemSizeFromCode(code);
        const bool summed = rangeSize != 0 && size >= rangeSize;
        const auto documented = masterSystemChecksum(data, size, other, MasterSystemRange::Documented);
        const auto headerLeftOut = masterSystemChecksum(data, size, other, MasterSystemRange::HeaderLeftOut);
        require(documented.has_value() == summed && headerLeftOut.has_value() == summed);
        // Only the 48K code names two ranges.
        require(rangeSize == 0xC000 || documented == headerLeftOut);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzInputAndShortenedCopy(fuzzImage, data, size);
    return 0;
}
