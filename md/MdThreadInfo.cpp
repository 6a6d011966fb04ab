// "Info" for the Mega Drive: the cartridge identified by the CRC-32 of its
// first bytes, read linearly from the cartridge window.
#include <cstring>

#include "core/ConsoleProfile.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdProfile.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kFirstMirrorCheck = 131072;   // the smallest ROM the list has
}   // namespace

const ConsoleProfile &mdThreadInfo::profile() const
{
    return megaDriveProfile();
}

void mdThreadInfo::readStart(uint8_t *into, uint32_t length)
{
    readDumpFile(0, into, length);
}

// The first bytes hold the header (at 0x100) wherever the ROM is.
HeaderSummary mdThreadInfo::headerOnMiss(uint8_t *start, HeaderSearch &searched)
{
    searched = HeaderSearch::Everywhere;
    return profile().readHeader(start, profile().identifyLength);
}

// A header's size counts where the mirroring agrees with it (the ROM ends in
// the half below the point where the window repeats); else the mirror.
uint32_t mdThreadInfo::sizeOnMiss(const uint8_t *start, const HeaderSummary &header)
{
    const uint32_t mirror = mirrorSize(start);
    const uint32_t stated = header.romSize;
    return stated && (mirror == 0 || (stated <= mirror && stated > mirror / 2)) ? stated : mirror;
}

// The window repeats the first bytes at the power of two where a smaller ROM
// ends, or stops there; 0 when it does neither up to the largest ROM.
uint32_t mdThreadInfo::mirrorSize(const uint8_t *start)
{
    const uint32_t length = profile().identifyLength;
    AlignedBuffer block(length);
    if (!block.valid())
        return 0;
    for (uint32_t at = kFirstMirrorCheck; at < uint32_t(profile().largestRomSize()); at *= 2) {
        if (cancelRequested())
            return 0;   // a cancelled Info reads nothing more
        int got;
        {
            DeviceCall call(*this);
            got = readDumpFile(at, block.data(), length);
        }
        if (got < int(length) || std::memcmp(block.data(), start, length) == 0)
            return at;
    }
    return 0;
}
