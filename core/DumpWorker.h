// "Dump": reads the whole ROM into memory, then saves it and reports its
// CRC-32. A run that fails or is cancelled saves nothing.
#pragma once

#include <QVector>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Verdict.h"
#include "core/WorkerThread.h"

class AlignedBuffer;
class ChunkHasher;
class KnownDumpList;

class DumpWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    QString file_name;
    int rom_size = 0;
    // Whether an existing file of that name may be replaced.
    bool replace_existing = true;
    // Read the ROM twice and compare before saving anything.
    bool verify_read = false;
    // Lists of known-good dumps to check the saved ROM against.
    QVector<std::shared_ptr<const KnownDumpList>> known_dumps;
    // The verdict carries the ROM's SHA-1 even when no list needs it.
    bool report_sha1 = false;

    // Tests: fills every fresh ROM buffer with this byte (-1: off), so a byte
    // that a read failed to fill shows in the saved file.
    static void setBufferPoison(int byte);

signals:
    // The ROM is saved: the file, its size and its CRC-32.
    void saved(QString file, int size, uint crc32);
    // Whether a known dump matches the saved ROM: its name and where it is
    // listed (both empty when none does), and the ROM's SHA-1 in hex (empty
    // when neither a list nor report_sha1 asked for it).
    void verdict(QString name, QString source, QString sha1);

protected:
    enum class ReadOutcome { Complete, Failed, Cancelled };

    void work() final;
    // Smallest buffer the console's read needs (the buffer is at least rom_size).
    virtual size_t bufferSize() const = 0;
    // Reads the cartridge into `image`, reporting progress; on failure logs
    // what failed and where.
    virtual ReadOutcome readCartridge(uint8_t *image) = 0;
    // Reads the first `length` ROM bytes again into `block` (of at least
    // bufferSize() and 16 KiB); false when the read failed.
    virtual bool rereadStart(uint8_t *block, uint32_t length) = 0;
    void logReadError(uint32_t offset);
    // readCartridge's bytes [0, end) of the image are final: they may be
    // hashed while the rest is read.
    void imageFilled(size_t end);

private:
    // The dumper and the start of the ROM are still what the dump read.
    bool unchangedSinceStart(const uint8_t *image, size_t size);
    // The header checksum's line(s), the header's facts and the verdict
    // line, after a save; a dump that a list verified teaches its cartridge.
    void reportJudgement(const uint8_t *image, size_t size, uint32_t crc, const QByteArray &sha1);
    // A buffer for the whole ROM (logged when there is no memory for it).
    AlignedBuffer allocateImage(size_t size);
    // A second read of the whole ROM; false (and logged) when it differs.
    ReadOutcome readAgainAndCompare(const uint8_t *image, size_t size);
    void logNothingSaved();

    ChunkHasher *hasher_ = nullptr;   // hashes the first read while it runs
};
