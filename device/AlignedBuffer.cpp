#include "device/AlignedBuffer.h"

#include <cstring>
#include <new>

AlignedBuffer::AlignedBuffer(size_t size)
{
    if (size == 0)
        return;
    void *memory = ::operator new(size, std::align_val_t(kAlignment), std::nothrow);
    if (!memory)
        return;
    std::memset(memory, 0, size);
    data_ = static_cast<uint8_t *>(memory);
    size_ = size;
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
