// The Master System's runs of "Info" and "Dump".
#pragma once

#include "core/DumpWorker.h"
#include "core/InfoWorker.h"

class smsThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;
    const ConsoleProfile &profile() const override;

protected:
    void prepareCartridge() override;
    void readStart(uint8_t *into, uint32_t length) override;
    size_t startBufferSize() const override;
    HeaderSearch identificationSearch() const override { return HeaderSearch::First8KiB; }
    HeaderSummary headerOnMiss(uint8_t *start, HeaderSearch &searched) override;
    CartridgeSize sizeOnMiss(const uint8_t *start, const HeaderSummary &header) override;

private:
    bool readBank(uint32_t bank, uint8_t *into, uint32_t length);
    uint32_t mirrorSize(const uint8_t *start);

    bool banksRead_ = false;   // headerOnMiss read banks 0 and 1 whole
};

class smsThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;
    const ConsoleProfile &profile() const override;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
};
