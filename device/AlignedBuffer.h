// Owned, zero-filled, page-aligned memory for unbuffered I/O: both
// FILE_FLAG_NO_BUFFERING and O_DIRECT want sector-aligned buffer addresses.
// Buffers of a ROM's size (from 256 KiB) are backed by large pages where
// the system offers them.
#pragma once

#include <cstddef>
#include <cstdint>

class AlignedBuffer {
public:
    static constexpr size_t kAlignment = 4096;

    AlignedBuffer() = default;
    // Allocates `size` zero-filled bytes; on failure the buffer stays empty
    // (check with valid()), it never throws.
    explicit AlignedBuffer(size_t size);
    // The same, but the bytes are left as the allocator gives them: for a
    // buffer that a read fills in full before anything looks at it (clearing
    // megabytes first touches every fresh page twice).
    static AlignedBuffer uninitialized(size_t size);
    ~AlignedBuffer();

    AlignedBuffer(AlignedBuffer &&other) noexcept;
    AlignedBuffer &operator=(AlignedBuffer &&other) noexcept;
    AlignedBuffer(const AlignedBuffer &) = delete;
    AlignedBuffer &operator=(const AlignedBuffer &) = delete;

    bool valid() const { return data_ != nullptr; }
    uint8_t *data() { return data_; }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();

    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t alignment_ = kAlignment;   // what it was allocated with
};
