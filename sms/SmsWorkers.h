// The Master System's runs of "Info", "Dump", "Read SRAM" and "Write SRAM".
#pragma once

#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "core/SaveRamWorker.h"

class smsThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    size_t startBufferSize() const override;
    HeaderSearch identificationSearch() const override { return HeaderSearch::First8KiB; }
    HeaderSummary headerOnMiss(uint8_t *start, HeaderSearch &searched) override;
    CartridgeSize sizeOnMiss(const uint8_t *start, const HeaderSummary &header) override;

private:
    bool readBank(uint32_t bank, uint8_t *into, uint32_t length);
    uint32_t mirrorSize(const uint8_t *start);
    // A Codemasters header's bank count, where the banks read differently
    // up to it; 0 without one.
    uint32_t codemastersSize(const uint8_t *start);

    bool banksRead_ = false;   // headerOnMiss read banks 0 and 1 whole
};

class smsThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
    // One bank, paged in and read as the dump reads it.
    uint32_t settleBlockSize() const override;
    bool readSpan(uint32_t offset, uint32_t length, uint8_t *into) override;
    bool windowAboveIsRom() const override;
};

// The Master System's save RAM (Sega mapper): bit 3 of the control register
// at 0xFFFC maps the cartridge RAM into 0x8000-0xBFFF in place of the ROM
// there, bit 2 picks its 16 KiB half; 0 maps the ROM back. No header tells
// the RAM's size: the user does (8 KiB unless told).
class smsThreadSaveRam : public SaveRamWorker {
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
    // Maps the ROM in at 0x8000 and reads romThere_ on from its byte `from`.
    bool readRomThere(uint32_t from);

    QByteArray romThere_;         // what 0x8000 shows with the ROM mapped, as far as read
    uint32_t romThereBytes_ = 0;  // how much of it a full comparison takes
};
