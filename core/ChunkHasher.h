// The hashes of a ROM (CRC-32, MD5, SHA-1, SHA-256), computed on a thread of
// their own while the ROM is still being read: each chunk is hashed as soon
// as it has arrived, so the hashes are ready when the last read is and cost
// the dump no time of its own.
#pragma once

#include "core/RomHashes.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <memory>

class QThread;

class ChunkHasher {
public:
    // `data` must stay valid, and its bytes unchanged once they have arrived,
    // for as long as the hasher lives.
    // `parts`: the hashes to compute (RomHasher::Part), all four unless told.
    // The hashing runs at idle priority, on processor time that the reads
    // (and the device's own driver) leave over, until result() waits for it.
    explicit ChunkHasher(const uint8_t *data, int parts = RomHasher::All);
    // Stops hashing (a dump that failed or was cancelled needs no hash).
    ~ChunkHasher();
    ChunkHasher(const ChunkHasher &) = delete;
    ChunkHasher &operator=(const ChunkHasher &) = delete;

    // The bytes [0, end) are final.
    void arrived(size_t end);
    // Whether all of the first `size` bytes have arrived and been hashed:
    // result() would not wait.
    bool caughtUp(size_t size);
    // The hashes of the first `size` bytes, all of which are final now;
    // waits for the hashing to catch up, at normal priority. Call once.
    RomHashes result(size_t size);

private:
    void hashAsTheyArrive();

    const uint8_t *const data_;
    RomHasher hasher_;   // used by the hashing thread only, until result()
    std::mutex lock_;
    std::condition_variable changed_;
    size_t available_ = 0;   // bytes that may be hashed
    size_t hashed_ = 0;      // bytes hashed so far
    bool last_ = false;      // available_ is the whole size
    bool stop_ = false;
    bool exited_ = false;    // the hashing thread is done with this object
    std::unique_ptr<QThread> thread_;
};
