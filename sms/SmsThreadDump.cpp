// "Dump" for the Master System: 8-bit cartridges are read through the byte
// lane, bank by bank, each 16 KiB bank selected through the cartridge's
// mapper first (the Sega mapper: paged in through the register at 0xFFFF and
// read through the window at 0x4000). That is the one view the dumper
// defines whatever paging an earlier run (of this program or another) left
// behind, so small ROMs are read this way too; a ROM smaller than a bank
// keeps the start of bank 0.
#include "device/DeviceLink.h"
#include "sms/SmsRomSizes.h"
#include "sms/SmsWorkers.h"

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
        bool read;
        {
            DeviceCall call(*this);
            // A bank read after a lost paging command would be the wrong bank:
            // the mapper does not read then.
            read = mapper().read(offset, image + offset, kSmsBankSize);
        }
        if (!read) {
            reportReadFailure(offset);
            return ReadOutcome::Failed;
        }
        imageFilled(offset + kSmsBankSize);
        readProgress(offset);
    }
    return ReadOutcome::Complete;
}

// The first `length` bytes (at most a bank) of bank 0.
bool smsThreadDump::rereadStart(uint8_t *block, uint32_t length)
{
    return mapper().read(0, block, length);
}

uint32_t smsThreadDump::settleBlockSize() const
{
    return kSmsBankSize;
}

bool smsThreadDump::readSpan(uint32_t offset, uint32_t length, uint8_t *into)
{
    return mapper().read(offset, into, length);
}

// The bank window shows only the ROM, whatever bank is selected: save RAM
// maps into the slot above it.
bool smsThreadDump::windowAboveIsRom() const
{
    return true;
}
