// The SHA-1 of a ROM, computed on a thread of its own while the ROM is still
// being read: each chunk is hashed as soon as it has arrived, so the hash is
// ready when the last read is and costs the dump no time of its own.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class ChunkHasher {
public:
    // `data` must stay valid, and its bytes unchanged once they have arrived,
    // for as long as the hasher lives.
    explicit ChunkHasher(const uint8_t *data);
    // Stops hashing (a dump that failed or was cancelled needs no hash).
    ~ChunkHasher();
    ChunkHasher(const ChunkHasher &) = delete;
    ChunkHasher &operator=(const ChunkHasher &) = delete;

    // The bytes [0, end) are final.
    void arrived(size_t end);
    // The SHA-1 (20 bytes) of the first `size` bytes, all of which are final
    // now; waits for the hashing to catch up. Call once.
    QByteArray result(size_t size);

private:
    void hashAsTheyArrive();

    const uint8_t *const data_;
    QCryptographicHash hash_{QCryptographicHash::Sha1};   // used by the hashing thread only
    std::mutex lock_;
    std::condition_variable changed_;
    size_t available_ = 0;   // bytes that may be hashed
    size_t hashed_ = 0;      // bytes hashed so far
    bool last_ = false;      // available_ is the whole size
    bool stop_ = false;
    std::thread thread_;
};
