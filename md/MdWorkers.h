// The Mega Drive's runs of "Info" and "Dump".
#pragma once

#include "core/DumpWorker.h"
#include "core/InfoWorker.h"

class mdThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;
    const ConsoleProfile &profile() const override;

protected:
    void readStart(uint8_t *into, uint32_t length) override;
    HeaderSummary headerOnMiss(uint8_t *start, HeaderSearch &searched) override;
    CartridgeSize sizeOnMiss(const uint8_t *start, const HeaderSummary &header) override;

private:
    uint32_t mirrorSize(const uint8_t *start);
    uint32_t dataAbove(uint32_t stated, uint32_t top);
    bool readBlock(uint32_t offset, uint8_t *into, uint32_t length);
};

class mdThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;
    const ConsoleProfile &profile() const override;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
};
