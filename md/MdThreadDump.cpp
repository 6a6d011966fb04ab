// "Dump" for the Mega Drive: the cartridge window presents the ROM linearly,
// read in 128 KiB chunks.
#include <algorithm>

#include "device/DeviceLink.h"
#include "md/MdProfile.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kChunk = 131072;
}   // namespace

const ConsoleProfile &mdThreadDump::profile() const
{
    return megaDriveProfile();
}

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
        // 1024-byte units (the buffer is rounded the same way).
        const uint32_t wanted = std::min(kChunk, size - offset);
        int got;
        {
            DeviceCall call(*this);
            got = readDumpFile(offset, image + offset, uint32_t(roundUpToAlignUnit(wanted)));
        }
        if (got < static_cast<int>(wanted)) {
            logReadError(offset + (got > 0 ? static_cast<uint32_t>(got) : 0));
            return ReadOutcome::Failed;
        }
        imageFilled(offset + wanted);
        readProgress(offset);
    }
    return ReadOutcome::Complete;
}

bool mdThreadDump::rereadStart(uint8_t *block, uint32_t length)
{
    return readDumpFile(0, block, uint32_t(roundUpToAlignUnit(length))) >= static_cast<int>(length);
}

bool mdThreadDump::readSpan(uint32_t offset, uint32_t length, uint8_t *into)
{
    return readDumpFile(offset, into, length) >= int(length);
}
