/*
 * Owns one block of aligned heap memory and frees it once. The zero-filling constructor delegates
 * to uninitialized(), which does the allocating; a size of 0 or a failed allocation leaves data_
 * null and size_ 0. Moves hand the block over and empty the source, so its release() finds nothing
 * to free.
 */
#include "device/AlignedBuffer.h"

#include <cstring>
#include <new>

#include "device/platform/Platform.h"

AlignedBuffer::AlignedBuffer(size_t size) : AlignedBuffer(uninitialized(size))
{
    if (data_)
        std::memset(data_, 0, size_);
}

AlignedBuffer AlignedBuffer::uninitialized(size_t size)
{
    AlignedBuffer buffer;
    if (size == 0)
        return buffer;
    // A ROM-sized buffer (from 256 KiB) in whole large pages, so that the
    // system can back it with them.
    const bool large = size >= platform::kLargePage / 8;
    const size_t alignment = large ? platform::kLargePage : kAlignment;
    // Only the allocation is rounded up, size_ keeps what was asked for: with 2 MiB pages, 300 KiB
    // takes 2 MiB.
    const size_t allocated = large ? (size + alignment - 1) / alignment * alignment : size;
    void *memory = ::operator new(allocated, std::align_val_t(alignment), std::nothrow);
    if (!memory)
        return buffer;
    if (large)
        platform::adviseLargePages(memory, allocated);
    buffer.data_ = static_cast<uint8_t *>(memory);
    buffer.size_ = size;
    buffer.alignment_ = alignment;
    return buffer;
}

AlignedBuffer::~AlignedBuffer() { release(); }

AlignedBuffer::AlignedBuffer(AlignedBuffer &&other) noexcept
    : data_(other.data_), size_(other.size_), alignment_(other.alignment_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

AlignedBuffer &AlignedBuffer::operator=(AlignedBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        alignment_ = other.alignment_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void AlignedBuffer::release()
{
    // Aligned delete must get the alignment the block was allocated with.
    if (data_)
        ::operator delete(data_, std::align_val_t(alignment_));
    data_ = nullptr;
    size_ = 0;
}
