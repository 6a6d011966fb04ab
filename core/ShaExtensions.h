// SHA-1 and SHA-256 on the x86 processors' SHA extensions, several times
// faster than portable code: a dump's hashes are computed while it is read,
// and must keep up with the reads. Where the processor lacks them, callers
// use portable code instead.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Whether this processor has the SHA extensions (and SSE4.1 beside them).
bool shaExtensionsAvailable();

// A SHA-1 or SHA-256 taking bytes in pieces of any size. Only to be used
// where shaExtensionsAvailable().
class ShaStream {
public:
    enum class Algorithm { Sha1, Sha256 };
    explicit ShaStream(Algorithm algorithm);
    void add(const uint8_t *data, size_t length);
    // The digest of everything added (20 or 32 bytes); the stream is left
    // as it was.
    QByteArray result() const;

private:
    void blocks(uint32_t *state, const uint8_t *data, size_t count) const;

    Algorithm algorithm_;
    uint32_t state_[8] = {};
    uint8_t pending_[64] = {};
    size_t pendingBytes_ = 0;
    uint64_t totalBytes_ = 0;
};
