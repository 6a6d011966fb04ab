// The part of a dump that both consoles share: finding the device, the ROM
// buffer, and the tail (safe save, CRC-32, report, closing status).
#include "ui/Workers.h"

#include <algorithm>

#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
// Direct reads want whole 1024-byte units; the buffer is rounded up to them.
size_t roundUpToAlignUnit(size_t n)
{
    return (n + kAlignUnit - 1) / kAlignUnit * kAlignUnit;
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
    // Page-aligned for direct reads and deliberately not cleared: readCartridge
    // fills every byte below rom_size before anything is saved.
    AlignedBuffer image =
        AlignedBuffer::uninitialized(roundUpToAlignUnit(std::max({size, bufferSize(), size_t(kAlignUnit)})));
    if (!image.valid()) {
        emit log(tr("Not enough memory for a ROM of %1 KB.").arg(size / 1024));
        finish(0);
        return;
    }

    emit set_progress(1, rom_size);
    const ReadOutcome outcome = readCartridge(image.data());
    if (outcome != ReadOutcome::Complete) {
        if (outcome == ReadOutcome::Cancelled)
            emit log(tr("Dump cancelled."));
        emit log(tr("Nothing was saved to ") + file_name);
        finish(0);
        return;
    }

    std::string why;
    if (!saveFileSafely(file_name.toStdString(), image.data(), size, &why)) {
        emit log(tr("Save file error.") + file_name);
        emit log(QString::fromStdString(why));
        finish(0);
        return;
    }
    const uint32_t crc = calcCrc32(image.data(), size);
    emit log(tr("Save file success.") + file_name);
    emit log(tr("File CRC: 0x") + QString::number(crc, 16));
    finish(1);
}
