// The part of a dump that both consoles share: finding the device, the ROM
// buffer, and the tail (safe save, CRC-32, report, closing status).
#include "ui/Workers.h"

#include <algorithm>
#include <memory>
#include <new>

#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
// Direct reads want whole 1024-byte units; the buffer is rounded up to them.
size_t roundUpToAlignUnit(size_t n)
{
    return (n + kAlignUnit - 1) / kAlignUnit * kAlignUnit;
}

struct AlignedDelete {
    void operator()(uint8_t *p) const { ::operator delete(p, std::align_val_t(AlignedBuffer::kAlignment)); }
};
using ImageBuffer = std::unique_ptr<uint8_t, AlignedDelete>;

// The ROM image, page-aligned for direct reads and deliberately not cleared:
// readCartridge fills every byte below rom_size before anything is saved.
// Clearing 5 MiB first touches every fresh page twice, which cost more than
// everything else the client adds to a full-speed dump.
ImageBuffer allocateImage(size_t size)
{
    if (size == 0)
        return nullptr;
    return ImageBuffer(static_cast<uint8_t *>(
        ::operator new(size, std::align_val_t(AlignedBuffer::kAlignment), std::nothrow)));
}
}   // namespace

void DumpWorker::logReadError(uint32_t offset)
{
    emit log(tr("Read error at ROM offset 0x") + QString::number(offset, 16) + QLatin1Char('.'));
}

void DumpWorker::run()
{
    const auto finish = [this](int status) {
        emit set_progress(1, 1);
        emit error(status);
    };

    if (!findDevice(CurrentDevice.driveLetter)) {
        emit log(tr("Can not open dump device."));
        finish(0);
        return;
    }
    const size_t size = rom_size > 0 ? static_cast<size_t>(rom_size) : 0;
    const ImageBuffer image = allocateImage(roundUpToAlignUnit(std::max(size, bufferSize())));
    if (!image) {
        emit log(tr("Not enough memory for a ROM of %1 KB.").arg(size / 1024));
        finish(0);
        return;
    }

    emit set_progress(1, rom_size);
    const ReadOutcome outcome = readCartridge(image.get());
    if (outcome != ReadOutcome::Complete) {
        if (outcome == ReadOutcome::Cancelled)
            emit log(tr("Dump cancelled."));
        emit log(tr("Nothing was saved to ") + file_name);
        finish(0);
        return;
    }

    std::string why;
    if (!saveFileSafely(file_name.toStdString(), image.get(), size, &why)) {
        emit log(tr("Save file error.") + file_name);
        emit log(QString::fromStdString(why));
        finish(0);
        return;
    }
    const uint32_t crc = calcCrc32(image.get(), size);
    emit log(tr("Save file success.") + file_name);
    emit log(tr("File CRC: 0x") + QString::number(crc, 16));
    finish(1);
}
