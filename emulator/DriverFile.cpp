/*
 * Builds a zero-filled file image with the identity text at its fixed offset, and serves clipped
 * reads from it.
 */
#include "emulator/DriverFile.h"

#include <algorithm>
#include <cstring>

namespace emu {

DriverFile::DriverFile(const std::string &identity) : bytes_(kFileSize, 0)
{
    const size_t length = std::min<size_t>(identity.size(), kIdentityLength);
    std::memcpy(bytes_.data() + kIdentityOffset, identity.data(), length);
}

size_t DriverFile::read(uint64_t offset, uint8_t *destination, size_t length) const
{
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (offset >= bytes_.size())
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, bytes_.size() - offset));
    std::memcpy(destination, bytes_.data() + offset, count);
    return count;
}

}  // namespace emu
