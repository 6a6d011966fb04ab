// "Info": reports the device, identifies the cartridge and tells the size it
// found, which the window preselects and the command line can dump.
#pragma once

#include <optional>

#include "core/CartridgeHeader.h"
#include "core/LearnedCartridges.h"
#include "core/WorkerThread.h"

class InfoWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

signals:
    // The cartridge was found in the console's game table ("database"), or
    // among the cartridges learned from verified dumps ("learned").
    void identified(QString title, int size, QString source);
    // The table missed, and the cartridge itself tells its size: `size` is
    // the ROM size list's entry that holds it.
    void size_found(int size);

protected:
    void run() final;
    // The console's identification, after the device lines (or the line
    // saying that there is no device). `found`: the dumper is there.
    virtual void identify(bool found) = 0;

    void logNotIdentified();
    // A cartridge that the table misses but an earlier verified dump taught.
    std::optional<LearnedCartridge> learned(uint32_t key) const;
    // Logs the header block and reports the header's facts; `searched` says
    // where the header was looked for.
    void reportHeader(const HeaderSummary &header, HeaderSearch searched = HeaderSearch::Everywhere);
    // The table missed: selects the smallest listed size that holds
    // `romSize` bytes, says so, and reports it.
    void offerSizeFromCartridge(uint32_t romSize);
};
