/*
 * Runs one pass of bytes through up to four hash states. The constructor decides which states
 * exist, and add and result then follow those optionals rather than the part bits; only the
 * CRC-32, a plain number, is still gated by its bit. A digest not asked for comes back as an empty
 * array.
 */
#include "core/RomHashes.h"

#include <algorithm>
#include <atomic>

#include "device/DeviceLink.h"

namespace {
std::atomic<bool> shaExtensionsAllowed{true};
}   // namespace

RomHasher::RomHasher(int parts) : parts_(parts)
{
    // Read once here, so a hasher keeps its choice of streams even if allowShaExtensions is called
    // while it runs.
    const bool fast = shaExtensionsAllowed && shaExtensionsAvailable();
    if (parts & Md5)
        md5_.emplace(QCryptographicHash::Md5);
    if ((parts & Sha1) && fast)
        fastSha1_.emplace(ShaStream::Algorithm::Sha1);
    else if (parts & Sha1)
        sha1_.emplace(QCryptographicHash::Sha1);
    if ((parts & Sha256) && fast)
        fastSha256_.emplace(ShaStream::Algorithm::Sha256);
    else if (parts & Sha256)
        sha256_.emplace(QCryptographicHash::Sha256);
}

void RomHasher::allowShaExtensions(bool allowed)
{
    shaExtensionsAllowed = allowed;
}

void RomHasher::add(const uint8_t *data, size_t length)
{
    // QCryptographicHash takes an int length: large pieces go in parts.
    constexpr size_t kPart = size_t(1) << 30;
    // With 2.5 GiB the loop passes 1, 1 and 0.5 GiB, and the CRC-32 of one part seeds the next. A
    // length of 0 changes nothing.
    while (length > 0) {
        const size_t part = std::min(length, kPart);
        const char *bytes = reinterpret_cast<const char *>(data);
        if (parts_ & Crc32)
            crc32_ = continueCrc32(crc32_, data, part);
        if (md5_)
            md5_->addData(bytes, int(part));
        if (fastSha1_)
            fastSha1_->add(data, part);
        if (sha1_)
            sha1_->addData(bytes, int(part));
        if (fastSha256_)
            fastSha256_->add(data, part);
        if (sha256_)
            sha256_->addData(bytes, int(part));
        data += part;
        length -= part;
    }
}

RomHashes RomHasher::result() const
{
    RomHashes hashes;
    hashes.crc32 = crc32_;
    if (md5_)
        hashes.md5 = md5_->result();
    hashes.sha1 = fastSha1_ ? fastSha1_->result() : sha1_ ? sha1_->result() : QByteArray();
    hashes.sha256 = fastSha256_ ? fastSha256_->result() : sha256_ ? sha256_->result() : QByteArray();
    return hashes;
}

RomHashes romHashesOf(const uint8_t *data, size_t size)
{
    RomHasher hasher;
    hasher.add(data, size);
    return hasher.result();
}
