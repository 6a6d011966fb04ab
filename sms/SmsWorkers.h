// The Master System's runs of "Info" and "Dump".
#pragma once

#include "core/DumpWorker.h"
#include "core/InfoWorker.h"

class smsThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;
    ConsoleType console() const override { return CONSOLE_SMS; }

protected:
    void identify(bool found) override;

private:
    bool readBank(uint32_t bank, uint8_t *into, uint32_t length);
    uint32_t mirrorSize(const uint8_t *start);
};

class smsThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;
    ConsoleType console() const override { return CONSOLE_SMS; }

protected:
    int maxRomSize() const override;
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;

public:
    BuiltInLookup builtInLookup() const override;
};
