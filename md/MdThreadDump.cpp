// "Dump" for the Mega Drive: the cartridge window presents the ROM linearly,
// read in 128 KiB chunks.
#include <algorithm>

#include "device/DeviceLink.h"
#include "ui/Workers.h"

namespace {
constexpr uint32_t kChunk = 131072;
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
        const uint32_t length = (wanted + kAlignUnit - 1) / kAlignUnit * kAlignUnit;
        const int got = readDumpFile(offset, image + offset, length);
        if (got < static_cast<int>(wanted)) {
            logReadError(offset + (got > 0 ? static_cast<uint32_t>(got) : 0));
            return ReadOutcome::Failed;
        }
        emit set_progress(static_cast<int>(offset), rom_size);
    }
    return ReadOutcome::Complete;
}
