// Fuzz target: the Mega Drive header, its checksums, its save RAM field and the text of its fields
// on any bytes, whole and shortened; the bytes as a whole also go through
// headerText.
#include "FuzzChecks.h"

#include "cartridge/CartridgeMapperHeaders.h"
#include "cartridge/MegaDriveHeader.h"
#include "cartridge/MegaDriveSaveRam.h"

#include <cstddef>
#include <cstdint>

namespace {

void fuzzImage(const uint8_t *data, size_t size)
{
    const uint16_t sum = megaDriveChecksum(data, size);
    require(size > 0x200 || sum == 0);

    if (const auto header = parseMegaDriveHeader(data, size)) {
        require(size >= 0x200);
        for (const std::string *field : {&header->systemName, &header->copyright, &header->domesticTitle,
                                         &header->overseasTitle, &header->serial, &header->deviceSupport,
                                         &header->region})
            requireShownText(*field);
        const uint32_t romSize = megaDriveHeaderRomSize(*header, 0x400000);
        require(romSize == 0 || (romSize > 0x200 && romSize <= 0x400000 && romSize - 1 == header->romEnd));
        require(megaDriveHeaderRomSize(*header, 0xFFFFFFFF) == (header->romEnd >= 0x200 && header->romEnd != 0xFFFFFFFF
                                                                    ? header->romEnd + 1 : 0));
        // Summed over the header's ROM when the image holds it, else over the whole image.
        const uint16_t romSum = megaDriveRomChecksum(data, size, *header, 0x400000);
        require(romSum == megaDriveChecksum(data, romSize != 0 && romSize <= size ? romSize : size));
        // The 315-5779 is asked for by a ROM end past the 4 MiB bus or the
        // system type alone.
        require(megaDriveHeaderAsksFor315_5779(*header) ==
                (header->romEnd > 0x3FFFFF || header->systemName.rfind("SEGA SSF", 0) == 0));
    }

    // The save RAM field: only within the bytes, and a RAM size within the
    // cartridge's address space.
    if (const auto ram = parseMegaDriveSaveRam(data, size)) {
        require(size >= 0x1BC && data[0x1B0] == 'R' && data[0x1B1] == 'A');
        const uint32_t bytes = ram->bytes();
        require(bytes <= 0x400000 && (bytes == 0 || (ram->first <= ram->last && ram->last < 0x400000)));
    }

    requireShownText(std::string(reinterpret_cast<const char *>(data), size));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzInputAndShortenedCopy(fuzzImage, data, size);
    return 0;
}
