// The hashes that catalogues of dumps compare: CRC-32, MD5, SHA-1 and
// SHA-256, computed together in one pass over the bytes.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>

struct RomHashes {
    uint32_t crc32 = 0;
    QByteArray md5;      // 16 bytes
    QByteArray sha1;     // 20 bytes
    QByteArray sha256;   // 32 bytes
    bool computed() const { return !sha1.isEmpty(); }
};

// Takes the bytes in order, in pieces of any size.
class RomHasher {
public:
    RomHasher();
    void add(const uint8_t *data, size_t length);
    RomHashes result() const;

private:
    uint32_t crc32_ = 0;
    QCryptographicHash md5_{QCryptographicHash::Md5};
    QCryptographicHash sha1_{QCryptographicHash::Sha1};
    QCryptographicHash sha256_{QCryptographicHash::Sha256};
};

// All four hashes of bytes already whole in memory.
RomHashes romHashesOf(const uint8_t *data, size_t size);
