#include "device/AlignedBuffer.h"

#include <cstring>
#include <new>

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
    void *memory = ::operator new(size, std::align_val_t(kAlignment), std::nothrow);
    if (!memory)
        return buffer;
    buffer.data_ = static_cast<uint8_t *>(memory);
    buffer.size_ = size;
    return buffer;
}

AlignedBuffer::~AlignedBuffer() { release(); }

AlignedBuffer::AlignedBuffer(AlignedBuffer &&other) noexcept : data_(other.data_), size_(other.size_)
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
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void AlignedBuffer::release()
{
    if (data_)
        ::operator delete(data_, std::align_val_t(kAlignment));
    data_ = nullptr;
    size_ = 0;
}
