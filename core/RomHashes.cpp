#include "core/RomHashes.h"

#include <algorithm>
#include <climits>

#include "device/DeviceLink.h"

RomHasher::RomHasher() = default;

void RomHasher::add(const uint8_t *data, size_t length)
{
    // QCryptographicHash takes an int length: large pieces go in parts.
    constexpr size_t kPart = size_t(1) << 30;
    while (length > 0) {
        const size_t part = std::min(length, kPart);
        const char *bytes = reinterpret_cast<const char *>(data);
        crc32_ = continueCrc32(crc32_, data, part);
        md5_.addData(bytes, int(part));
        sha1_.addData(bytes, int(part));
        sha256_.addData(bytes, int(part));
        data += part;
        length -= part;
    }
}

RomHashes RomHasher::result() const
{
    RomHashes hashes;
    hashes.crc32 = crc32_;
    hashes.md5 = md5_.result();
    hashes.sha1 = sha1_.result();
    hashes.sha256 = sha256_.result();
    return hashes;
}

RomHashes romHashesOf(const uint8_t *data, size_t size)
{
    RomHasher hasher;
    hasher.add(data, size);
    return hasher.result();
}
