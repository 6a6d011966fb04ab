// "Dump" for the Mega Drive: the ROM read in 128 KiB chunks through the
// cartridge's mapper (the bus as it is up to 4 MiB, or the 315-5779's pages).
#include <algorithm>

#include "device/DeviceLink.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kChunk = 131072;
}   // namespace

size_t mdThreadDump::bufferSize() const
{
    return 0;
}

DumpWorker::ReadOutcome mdThreadDump::readCartridge(uint8_t *image)
{
    const uint32_t size = static_cast<uint32_t>(rom_size);
    for (uint32_t offset = 0; offset < size; offset += kChunk) {
        if (cancelRequested())
            return ReadOutcome::Cancelled;
        // A last part shorter than a chunk is read too, rounded up to whole
        // 1024-byte units (the buffer is rounded the same way). A chunk lies
        // within one of the mapper's blocks: they are multiples of it.
        const uint32_t wanted = std::min(kChunk, size - offset);
        bool read;
        {
            DeviceCall call(*this);
            read = mapper().read(offset, image + offset, uint32_t(roundUpToAlignUnit(wanted)));
        }
        if (!read) {
            reportReadFailure(offset);
            return ReadOutcome::Failed;
        }
        imageFilled(offset + wanted);
        readProgress(offset);
    }
    return ReadOutcome::Complete;
}

bool mdThreadDump::rereadStart(uint8_t *block, uint32_t length)
{
    return mapper().read(0, block, uint32_t(roundUpToAlignUnit(length)));
}

bool mdThreadDump::readSpan(uint32_t offset, uint32_t length, uint8_t *into)
{
    return mapper().read(offset, into, length);
}
