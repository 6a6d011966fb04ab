// "Dump" for the Master System: 8-bit cartridges are read through the byte
// lane in 16 KiB windows. Up to 48 KiB the three unpaged windows hold the
// ROM; larger ROMs are paged bank by bank through the register at 0xFFFF and
// read through the window at 0x4000.
#include <cstring>

#include "device/DeviceLink.h"
#include "ui/Workers.h"

namespace {
constexpr uint32_t kWindow = 16384;
constexpr uint32_t kLinearLimit = 49152;
constexpr uint32_t kPagingRegister = 0xFFFF;
constexpr uint32_t kBankWindow = 0x4000;
}   // namespace

size_t smsThreadDump::bufferSize() const
{
    return kLinearLimit;
}

DumpWorker::ReadOutcome smsThreadDump::readCartridge(uint8_t *image)
{
    const uint32_t size = rom_size > 0 ? static_cast<uint32_t>(rom_size) : 0;
    if (size <= kLinearLimit) {
        for (uint32_t address = 0; address < kLinearLimit; address += kWindow) {
            if (cancelRequested())
                return ReadOutcome::Cancelled;
            if (readByteLane(address, image + address, kWindow) != static_cast<int>(kWindow)) {
                logReadError(address);
                return ReadOutcome::Failed;
            }
            emit set_progress(static_cast<int>(address + kWindow), rom_size);
        }
        return ReadOutcome::Complete;
    }

    const uint32_t banks = size / kWindow;
    for (uint32_t bank = 0; bank < banks; ++bank) {
        if (cancelRequested())
            return ReadOutcome::Cancelled;
        const uint32_t offset = bank * kWindow;
        // A bank read after a lost paging command would be the wrong bank.
        if (!writeByteLane(kPagingRegister, static_cast<int>(bank))) {
            emit log(tr("Paging command for bank %1 could not be sent.").arg(bank));
            return ReadOutcome::Failed;
        }
        if (readByteLane(kBankWindow, image + offset, kWindow) != static_cast<int>(kWindow)) {
            logReadError(offset);
            return ReadOutcome::Failed;
        }
        emit set_progress(static_cast<int>(offset), rom_size);
    }
    // Past the last whole bank there is nothing to read: those bytes are zero.
    std::memset(image + banks * kWindow, 0, size - banks * kWindow);
    return ReadOutcome::Complete;
}
