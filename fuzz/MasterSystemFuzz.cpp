// Fuzz target: the Master System header and its checksum on any bytes, whole
// and shortened, the checksum also under every other size code and both 48K ranges.
#include "FuzzChecks.h"

#include "cartridge/MasterSystemHeader.h"

#include <cstddef>
#include <cstdint>

namespace {

void fuzzImage(const uint8_t *data, size_t size)
{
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
