// "Dump": reads the whole ROM into memory, then saves it and reports its
// CRC-32. A run that fails or is cancelled saves nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/WorkerThread.h"

class DumpWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    QString file_name;
    int rom_size = 0;
    // Whether an existing file of that name may be replaced.
    bool replace_existing = true;

    // Tests: fills every fresh ROM buffer with this byte (-1: off), so a byte
    // that a read failed to fill shows in the saved file.
    static void setBufferPoison(int byte);

signals:
    // The ROM is saved: the file, its size and its CRC-32.
    void saved(QString file, int size, uint crc32);

protected:
    enum class ReadOutcome { Complete, Failed, Cancelled };

    void run() final;
    // Largest ROM the console's cartridges have.
    virtual int maxRomSize() const = 0;
    // Smallest buffer the console's read needs (the buffer is at least rom_size).
    virtual size_t bufferSize() const = 0;
    // Reads the cartridge into `image`, reporting progress; on failure logs
    // what failed and where.
    virtual ReadOutcome readCartridge(uint8_t *image) = 0;
    // Reads the first `length` ROM bytes again into `block` (of at least
    // bufferSize() and 16 KiB); false when the read failed.
    virtual bool rereadStart(uint8_t *block, uint32_t length) = 0;
    void logReadError(uint32_t offset);

private:
    // The dumper and the start of the ROM are still what the dump read.
    bool unchangedSinceStart(const uint8_t *image, size_t size);
    // The header checksum's line(s) and the header's facts, after a save.
    void reportChecksum(const uint8_t *image, size_t size);
    void logNothingSaved();
};
