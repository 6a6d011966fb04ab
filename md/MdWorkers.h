// The Mega Drive's runs of "Info", "Dump", "Read SRAM" and "Write SRAM".
#pragma once

#include <functional>
#include <optional>

#include "cartridge/MegaDriveSaveRam.h"
#include "core/EepromChip.h"
#include "core/I2cMaster.h"
#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "core/SaveRamWorker.h"

class mdThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    HeaderSummary headerOnMiss(uint8_t *start, HeaderSearch &searched) override;
    CartridgeSize sizeOnMiss(const uint8_t *start, const HeaderSummary &header) override;

private:
    uint32_t mirrorSize(const uint8_t *start);
    // The largest ROM Info looks for: the console's largest, or less where
    // the mapper shows less.
    uint32_t largestReadable() const;
    uint32_t dataAbove(uint32_t stated, uint32_t top);
    bool readBlock(uint32_t offset, uint8_t *into, uint32_t length);
};

class mdThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
    uint32_t settleBlockSize() const override { return 8192; }
    bool readSpan(uint32_t offset, uint32_t length, uint8_t *into) override;
};

// The Mega Drive's save RAM: where the header's "RA" field puts it, read
// through the cartridge window and written with 16-bit bus writes. On a
// cartridge larger than 2 MiB the RAM overlays the ROM only while bit 0 of
// the register at 0xA130F1 is set; whether the cartridge is that large is
// told by what it shows there, since a header may understate its ROM.
class mdThreadSaveRam : public SaveRamWorker {
    Q_OBJECT
public:
    using SaveRamWorker::SaveRamWorker;

protected:
    Layout findRam(uint32_t askedBytes) override;
    bool readRomStart(uint8_t *into, uint32_t bytes) override;
    bool readRomSample(QByteArray &sample) override;
    bool mapRam() override;
    bool unmapRam() override;
    bool readRam(uint32_t offset, uint8_t *into, uint32_t bytes) override;
    QString checkRamAnswered(const uint8_t *ram, uint32_t bytes) override;
    bool writeRam(const uint8_t *data, uint32_t bytes) override;

private:
    // Reads `bytes` on the RAM's lanes from byte address `first`.
    bool readRange(uint32_t first, uint8_t *into, uint32_t bytes);
    // The same, of ROM the RAM never overlays: from the ROM's start already read where it lies there.
    bool readRomRange(uint32_t first, uint8_t *into, uint32_t bytes);
    bool readRangeFrom(uint32_t first, uint8_t *into, uint32_t bytes,
                       const std::function<int(uint32_t, uint8_t *, uint32_t)> &read);
    int readRomWindow(uint32_t offset, uint8_t *into, uint32_t bytes);
    // Maps the ROM in, reads romShown_ on from its byte `from`, maps the RAM in.
    bool readRomShown(uint32_t from);
    bool showsRomAboveTwoMiB();
    Layout placeEeprom(const EepromPlace &place);
    // Runs a read or a write of the EEPROM through a master on the dumper.
    I2cMaster::Result eepromTransfer(bool write, const std::function<I2cMaster::Result(I2cMaster &)> &run);

    MegaDriveSaveRam ram_;
    bool romUnderRam_ = false;   // the header promises ROM where the RAM answers
    bool overlay_ = false;       // the RAM shows over ROM, through 0xA130F1
    QByteArray header_;          // the ROM's first KiB, with the header
    QByteArray romShown_;        // the RAM's range as it reads with the ROM mapped
    std::optional<EepromPlace> eeprom_;   // the save is in a serial EEPROM, not on the bus
    EepromChip chip_;
};
