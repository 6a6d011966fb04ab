// "Info": reports the device, identifies the cartridge and tells the size it
// found, which the window preselects and the command line can dump. The
// steps are every console's; a console's worker only reads its cartridge.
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
    // The cartridge was found in the console's game table ("database"),
    // among the cartridges learned from verified dumps ("learned"), or in
    // the built-in list by its header's serial ("built-in list");
    // `details`: what else the table tells (TableHit::details).
    void identified(QString title, int size, QString source, QVariantMap details);
    // The table missed, and the cartridge itself tells its size: `size` is
    // the ROM size list's entry that holds it.
    void size_found(int size);

protected:
    void work() final;

    // Reads the first `length` bytes of the ROM into `into`, through the
    // mapper's first look (a device call is marked).
    virtual void readStart(uint8_t *into, uint32_t length);
    // Bytes the buffer given to readStart and the miss steps holds.
    virtual size_t startBufferSize() const;
    // Where a header in the first identification bytes stands.
    virtual HeaderSearch identificationSearch() const { return HeaderSearch::Everywhere; }
    // Neither the table nor a learned row knows the cartridge: reads what
    // more its header needs into `start` and returns the header, with where
    // it was searched in `searched`.
    virtual HeaderSummary headerOnMiss(uint8_t *start, HeaderSearch &searched) = 0;
    // Then the size the cartridge shows: 0 when it tells none;
    // `pastHeaderEnd` when it holds data past the end its header states.
    struct CartridgeSize {
        uint32_t bytes = 0;
        bool pastHeaderEnd = false;
    };
    virtual CartridgeSize sizeOnMiss(const uint8_t *start, const HeaderSummary &header) = 0;

private:
    // False when no cartridge answered (the window reads blank).
    bool identify(bool found);
    // Neither the table nor a learned row knows the cartridge: its header
    // and the size it shows, and the built-in list's entries of its serial.
    void identifyOnMiss(uint8_t *start);
    void logNotIdentified();
    // Logs the header block and reports the header's facts.
    void reportHeader(const HeaderSummary &header, HeaderSearch searched);
    // The table missed: selects the smallest listed size that holds the
    // cartridge's bytes, says so, and reports it.
    void offerSizeFromCartridge(const CartridgeSize &size);
};
