#include "core/ChunkHasher.h"

#include <algorithm>

ChunkHasher::ChunkHasher(const uint8_t *data) : data_(data)
{
    thread_ = std::thread([this] { hashAsTheyArrive(); });
}

ChunkHasher::~ChunkHasher()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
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

RomHashes ChunkHasher::result(size_t size)
{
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
