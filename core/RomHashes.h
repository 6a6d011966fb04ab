// The hashes that catalogues of dumps compare: CRC-32, MD5, SHA-1 and
// SHA-256, computed together in one pass over the bytes.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/ShaExtensions.h"

struct RomHashes {
    uint32_t crc32 = 0;
    QByteArray md5;      // 16 bytes
    QByteArray sha1;     // 20 bytes
    QByteArray sha256;   // 32 bytes
    bool computed() const { return !sha1.isEmpty(); }
};

// Takes the bytes in order, in pieces of any size, and computes the hashes
// asked for (all four unless told). SHA-1 and SHA-256 go through the
// processor's SHA extensions where it has them.
class RomHasher {
public:
    enum Part { Crc32 = 1, Md5 = 2, Sha1 = 4, Sha256 = 8, All = 15 };
    explicit RomHasher(int parts = All);
    void add(const uint8_t *data, size_t length);
    // The hashes asked for; the others stay empty (the CRC-32 0).
    RomHashes result() const;

    // Tests: whether hashers made from now on may use the SHA extensions.
    static void allowShaExtensions(bool allowed);

private:
    int parts_;
    uint32_t crc32_ = 0;
    std::optional<QCryptographicHash> md5_;
    // The extensions' streams, or else the portable ones.
    std::optional<ShaStream> fastSha1_, fastSha256_;
    std::optional<QCryptographicHash> sha1_, sha256_;
};

// All four hashes of bytes already whole in memory.
RomHashes romHashesOf(const uint8_t *data, size_t size);
