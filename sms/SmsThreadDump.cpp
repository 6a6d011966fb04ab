// "Dump" for the Master System: 8-bit cartridges are read through the byte
// lane, bank by bank: each 16 KiB bank is paged in through the register at
// 0xFFFF and read through the window at 0x4000. That is the one view the
// dumper defines whatever paging an earlier run (of this program or another)
// left behind, so small ROMs are read this way too; a ROM smaller than a bank
// keeps the start of bank 0.
#include "device/DeviceLink.h"
#include "sms/SmsProfile.h"
#include "sms/SmsRomSizes.h"
#include "sms/SmsWorkers.h"

const ConsoleProfile &smsThreadDump::profile() const
{
    return masterSystemProfile();
}

// Whole banks: the last one is read in full even when the ROM ends inside it.
size_t smsThreadDump::bufferSize() const
{
    const size_t size = rom_size > 0 ? static_cast<size_t>(rom_size) : 0;
    return (size + kSmsBankSize - 1) / kSmsBankSize * kSmsBankSize;
}

DumpWorker::ReadOutcome smsThreadDump::readCartridge(uint8_t *image)
{
    const uint32_t banks = static_cast<uint32_t>(bufferSize() / kSmsBankSize);
    for (uint32_t bank = 0; bank < banks; ++bank) {
        if (cancelRequested())
            return ReadOutcome::Cancelled;
        const uint32_t offset = bank * kSmsBankSize;
        bool paged;
        bool read = false;
        {
            DeviceCall call(*this);
            // A bank read after a lost paging command would be the wrong bank.
            paged = writeByteLane(kSmsPagingRegister, static_cast<int>(bank)) != 0;
            if (paged)
                read = readByteLane(kSmsBankWindow, image + offset, kSmsBankSize) == static_cast<int>(kSmsBankSize);
        }
        if (!paged) {
            tellFailure(tr("Paging command for bank %1 could not be sent.").arg(bank));
            return ReadOutcome::Failed;
        }
        if (!read) {
            logReadError(offset);
            return ReadOutcome::Failed;
        }
        imageFilled(offset + kSmsBankSize);
        readProgress(offset);
    }
    return ReadOutcome::Complete;
}

// The first block is bank 0, whatever `length` (at most a bank) asks for.
bool smsThreadDump::rereadStart(uint8_t *block, uint32_t)
{
    return writeByteLane(kSmsPagingRegister, 0) != 0 &&
           readByteLane(kSmsBankWindow, block, kSmsBankSize) == static_cast<int>(kSmsBankSize);
}

uint32_t smsThreadDump::settleBlockSize() const
{
    return kSmsBankSize;
}

bool smsThreadDump::readSpan(uint32_t offset, uint32_t length, uint8_t *into)
{
    return writeByteLane(kSmsPagingRegister, static_cast<int>(offset / kSmsBankSize)) != 0 &&
           readByteLane(kSmsBankWindow + offset % kSmsBankSize, into, length) == static_cast<int>(length);
}

// The bank window at 0x4000 shows only the ROM, whatever bank is paged in:
// save RAM maps into the slot above it.
bool smsThreadDump::windowAboveIsRom() const
{
    return true;
}
