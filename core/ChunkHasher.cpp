#include "core/ChunkHasher.h"

#include <QThread>

#include <algorithm>

ChunkHasher::ChunkHasher(const uint8_t *data, int parts) : data_(data), hasher_(parts)
{
    // At full speed the reads move bytes faster than the hashes take them,
    // and a hashing thread of equal priority slows the reads more than it
    // gains; what is left is hashed while the file is saved.
    thread_.reset(QThread::create([this] {
        hashAsTheyArrive();
        // Told under the lock, as the thread's last touch of this object:
        // the destructor sees it through a mutex that every checker of
        // threads sees, not only through the toolkit's own wait.
        const std::lock_guard<std::mutex> hold(lock_);
        exited_ = true;
        changed_.notify_all();
    }));
    thread_->start(QThread::IdlePriority);
}

ChunkHasher::~ChunkHasher()
{
    {
        std::unique_lock<std::mutex> hold(lock_);
        stop_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return exited_; });
    }
    thread_->wait();
}

void ChunkHasher::arrived(size_t end)
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (last_ || end <= available_)
            return;
        available_ = end;
    }
    changed_.notify_all();
}

bool ChunkHasher::caughtUp(size_t size)
{
    const std::lock_guard<std::mutex> hold(lock_);
    return available_ >= size && hashed_ >= size;
}

RomHashes ChunkHasher::result(size_t size)
{
    // Someone waits now: no longer only on time left over.
    thread_->setPriority(QThread::NormalPriority);
    std::unique_lock<std::mutex> hold(lock_);
    // Bytes past the size (a last bank read whole) are not the ROM's.
    available_ = size;
    last_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return hashed_ >= available_ || stop_; });
    hold.unlock();
    return hasher_.result();
}

void ChunkHasher::hashAsTheyArrive()
{
    size_t done = 0;
    for (;;) {
        size_t upTo;
        {
            std::unique_lock<std::mutex> hold(lock_);
            hashed_ = done;
            changed_.notify_all();
            changed_.wait(hold, [&] { return stop_ || available_ > done || (last_ && done >= available_); });
            if (stop_ || (last_ && done >= available_))
                return;
            upTo = last_ ? available_ : std::min(available_, done + (size_t(1) << 20));
        }
        // At most 1 MiB at a time, so the final size is seen soon.
        hasher_.add(data_ + done, upTo - done);
        done = upTo;
    }
}
