// "Read SRAM" and "Write SRAM": backs up a cartridge's battery-backed save
// RAM to a file, or puts a saved file back. The steps are every console's;
// a console's worker only finds, maps, reads and writes its RAM.
//
// First a part of the ROM is read: a data line stuck at one level there reads
// the save wrong too, so nothing is read from or written to the RAM then.
// Read: the RAM is read twice; bytes that differ between the two reads are
// read again until each settles by majority, as a ROM's blocks do, or
// nothing is saved. Write: the file must be as large as the RAM; the
// cartridge's save is read so, and kept in the backup file first, then the
// file goes on, one bus write per byte, and is read back. The ROM is mapped
// back on every path.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "core/SaveType.h"
#include "core/WorkerThread.h"

#include <QDateTime>
#include <QElapsedTimer>

struct RomHashes;

class SaveRamWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    enum class Job { Read, Write };

    // Filled before each start.
    Job job = Job::Read;
    QString file_name;     // Read: where the save goes; Write: the save to put on the cartridge
    int ram_size = 0;      // bytes the user gave; 0: what the cartridge or the console tells
    SaveType save_type = SaveType::Auto;   // what the user says the save is kept in
    bool replace_existing = true;
    QString backup_file;   // Write: where the cartridge's save is kept first
    bool write_report = false;   // Read: a report is saved beside the file (its name plus ".txt")

    // The largest save RAM any cartridge of these consoles has.
    static constexpr uint32_t kMaxRamBytes = 65536;
    // The part of the ROM read for stuck data lines before the RAM is
    // touched: two banks of a Master System cartridge, 16 KiB on each lane
    // of a Mega Drive's. A sample of the ROM is looked at first
    // (readRomSample); the part is read only when some line has not shown
    // both levels in the sample.
    static constexpr uint32_t kRomCheckBytes = 32768;

signals:
    // The save is in a file: Read's saved file (the session writes the log
    // line that says so), or Write's backup.
    void saved(QString file, int size, uint crc32);

protected:
    void work() final;

    // Where the RAM is and how large: found by reads alone. An empty
    // `refusal` lets the job go on; otherwise it says why nothing is done.
    struct Layout {
        uint32_t bytes = 0;
        QString refusal;
    };
    virtual Layout findRam(uint32_t askedBytes) = 0;
    // Reads the first `bytes` of the cartridge's ROM as the data lines carry
    // them, by reads alone, with the RAM not mapped over that part.
    virtual bool readRomStart(uint8_t *into, uint32_t bytes) = 0;
    // A first sample of the ROM, by reads alone (nothing is sent to a
    // cartridge before its lines are cleared): on a sound cartridge every
    // data line shows both levels within it. A console keeps what it can
    // use of it for findRam and checkRamAnswered.
    virtual bool readRomSample(QByteArray &sample) = 0;
    // Bus writes that make the RAM visible, and that map the ROM back.
    virtual bool mapRam() = 0;
    virtual bool unmapRam() = 0;
    // Reads `bytes` of RAM from its byte `offset` into `into`; false when a
    // read failed or the run was cancelled.
    virtual bool readRam(uint32_t offset, uint8_t *into, uint32_t bytes) = 0;
    // After the first read: whether RAM answered at all, not the ROM it
    // would replace; the refusal when it did not. Reads, and may map the
    // ROM in for a moment to read more of it; the RAM is mapped again after.
    virtual QString checkRamAnswered(const uint8_t *, uint32_t) { return {}; }
    // Writes `bytes` of `data` to the RAM, reporting each byte written
    // through byteWritten(); false when a write failed or the run was cancelled.
    virtual bool writeRam(const uint8_t *data, uint32_t bytes) = 0;
    // A write's progress; false once the run is cancelled.
    bool byteWritten(uint32_t done, uint32_t total);

private:
    bool romReadsSound();
    bool readTwice(QByteArray &ram, uint32_t bytes);
    bool readWhole(QByteArray &into);
    // A read that failed: cancelled, or the failure told.
    void readFailed();
    // How two reads that differ were settled.
    struct Settling {
        enum class End { Settled, Unsettled, ReadFailed, Cancelled };
        End end = End::Settled;
        int reads = 2;         // whole reads taken, the two given included
        int unsettledAt = 0;   // Unsettled: the first byte that did not settle
    };
    Settling settleByMajority(QByteArray &ram, const QByteArray &again, bool mayCancel);
    void saveReport(const QByteArray &ram, const RomHashes &hashes);
    void readJob(const QByteArray &ram);
    bool writeJob(const QByteArray &ram, const QByteArray &save);
    void logFailure(const QString &line);

    QDateTime startedUtc_;   // this run's start, for the report
    QElapsedTimer took_;
    int wholeReads_ = 0;     // reads of the whole RAM before it was saved
    int settledBytes_ = 0;   // bytes that read differently and settled by majority
};
