// "Info" for the Mega Drive: the cartridge identified by the CRC-32 of its
// first bytes, read through the cartridge's mapper (linearly from the
// cartridge window up to 4 MiB, or the 315-5779's pages).
#include <algorithm>
#include <cstring>

#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kFirstMirrorCheck = 131072;   // the smallest ROM the list has
}   // namespace

// The first bytes hold the header (at 0x100) wherever the ROM is.
HeaderSummary mdThreadInfo::headerOnMiss(uint8_t *start, HeaderSearch &searched)
{
    searched = HeaderSearch::Everywhere;
    return profile().readHeader(start, profile().identifyLength);
}

// A header's size counts where the mirroring agrees with it (the ROM ends in
// the half below the point where the window repeats); else the mirror. Some
// headers understate their ROM, so the window above the stated end is
// sampled before the header's size is trusted.
InfoWorker::CartridgeSize mdThreadInfo::sizeOnMiss(const uint8_t *start, const HeaderSummary &header)
{
    const uint32_t mirror = mirrorSize(start);
    const uint32_t stated = header.romSize;
    if (!(stated && (mirror == 0 || (stated <= mirror && stated > mirror / 2))))
        return {mirror, false};
    const uint32_t top = mirror ? mirror : largestReadable();
    if (const uint32_t holds = dataAbove(stated, top))
        return {holds, true};
    return {stated, false};
}

bool mdThreadInfo::readBlock(uint32_t offset, uint8_t *into, uint32_t length)
{
    if (cancelRequested())
        return false;   // a cancelled Info reads nothing more
    DeviceCall call(*this);
    return mapper().read(offset, into, length);
}

// Whether the window between the header's ROM end `stated` and `top` holds
// bytes of its own: a few small samples (the top one first), each neither
// blank (0xFF or 0x00, no chip answers) nor a repeat of a lower address
// (the ROM mirrored every `stated` bytes, or the top address line not
// decoded). Returns the end of the highest sample that holds data; 0 when
// none does.
uint32_t mdThreadInfo::dataAbove(uint32_t stated, uint32_t top)
{
    constexpr uint32_t kSample = 4096;
    const auto alignDown = [](uint32_t at) { return at / kSample * kSample; };
    const uint32_t first = (stated + kSample - 1) / kSample * kSample;
    if (top < first + kSample)
        return 0;
    const uint32_t samples[] = {top - kSample, alignDown(first + (top - first) / 2), first};
    AlignedBuffer sample(kSample);
    AlignedBuffer lower(kSample);
    if (!sample.valid() || !lower.valid())
        return 0;
    for (const uint32_t at : samples) {
        if (!readBlock(at, sample.data(), kSample))
            return 0;
        if (isBlankImage(sample.data(), kSample))
            continue;
        uint32_t highestBit = 1u << 31;
        while (!(at & highestBit))
            highestBit >>= 1;
        bool repeat = false;
        for (const uint32_t alias : {at % stated, at & ~highestBit}) {
            // Reads are made at whole 1 KiB units; another alias cannot be compared.
            if (alias % 1024 != 0 || alias >= at)
                continue;
            if (!readBlock(alias, lower.data(), kSample))
                return 0;
            if (std::memcmp(sample.data(), lower.data(), kSample) == 0) {
                repeat = true;
                break;
            }
        }
        if (!repeat)
            return at + kSample;
    }
    return 0;
}

// The window repeats the first bytes at the power of two where a smaller ROM
// ends, or stops there; 0 when it does neither up to the largest ROM the
// mapper shows.
uint32_t mdThreadInfo::mirrorSize(const uint8_t *start)
{
    const uint32_t length = profile().identifyLength;
    AlignedBuffer block(length);
    if (!block.valid())
        return 0;
    for (uint32_t at = kFirstMirrorCheck; at < largestReadable(); at *= 2) {
        if (cancelRequested())
            return 0;   // a cancelled Info reads nothing more
        bool read;
        {
            DeviceCall call(*this);
            read = mapper().read(at, block.data(), length);
        }
        if (!read || std::memcmp(block.data(), start, length) == 0)
            return at;
    }
    return 0;
}

uint32_t mdThreadInfo::largestReadable() const
{
    return std::min(uint32_t(profile().largestRomSize()), mapper().reach());
}
