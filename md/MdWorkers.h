// The Mega Drive's runs of "Info" and "Dump".
#pragma once

#include "core/DumpWorker.h"
#include "core/InfoWorker.h"

class mdThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    void identify(bool found) override;
};

class mdThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    int maxRomSize() const override;
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
};
