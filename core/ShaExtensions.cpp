/*
 * Computes SHA-1 and SHA-256 with the processor's own round instructions, 64 bytes at a time. A
 * stream gathers bytes until a block is whole, hands whole blocks to the routine of its algorithm
 * and keeps the rest for the next call. The digest is finished on a copy of the running state, so
 * more bytes can be added afterwards. The block routines exist only in x86-64 builds by GCC or
 * Clang, and shaExtensionsAvailable() must have returned true before a stream is used.
 */
#include "core/ShaExtensions.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HARIX_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

#ifdef HARIX_SHA_EXTENSIONS
// Set per function, so the instructions compile here without a build flag for the whole file;
// whether they can run is asked at run time. sha1FourRounds carries the same target as its caller
// so that it can be inlined there.
#define HARIX_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

constexpr uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The state is kept in the order the instructions take it: ABEF and CDGH.
HARIX_SHA_TARGET void sha256Blocks(uint32_t *state, const uint8_t *data, size_t count)
{
    // Reverses the bytes within each 32-bit lane: the message's words are big-endian, the lanes
    // little-endian.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1B);
    // From the low lane up, cdab holds b, a, d, c and efgh holds h, g, f, e. Joining their halves
    // gives f, e, b, a here and h, g, d, c on the next line.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];   // the message schedule, four words a vector, the last four vectors
        for (int group = 0; group < 16; ++group) {
            __m128i &w = words[group % 4];
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * group)), bigEndian);
            } else {
                // w still holds group - 4, the words sixteen back, and is overwritten in place, so
                // four vectors serve all 64 words.
                const __m128i &older = words[(group + 1) % 4];   // group - 3
                const __m128i &previous = words[(group + 3) % 4];   // group - 1
                const __m128i &beforePrevious = words[(group + 2) % 4];   // group - 2
                __m128i next = _mm_sha256msg1_epu32(w, older);
                // Adds the words seven back: for group 4 (words 16-19) these are words 9-12, the
                // upper three of group 2 and the lowest of group 3.
                next = _mm_add_epi32(next, _mm_alignr_epi8(previous, beforePrevious, 4));
                w = _mm_sha256msg2_epu32(next, previous);
            }
            __m128i roundInput =
                _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kSha256Rounds + 4 * group)));
            // Two rounds return the new ABEF, and the old ABEF becomes the new CDGH, so the
            // variables trade roles at each call and are back in place after the second. Each call
            // reads its round inputs from the two low lanes, hence the shuffle between them.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, roundInput);
            roundInput = _mm_shuffle_epi32(roundInput, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, roundInput);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Four rounds of SHA-1; the round function must be an immediate.
HARIX_SHA_TARGET inline __m128i sha1FourRounds(__m128i abcd, __m128i e, int group)
{
    // The function changes every 20 rounds: groups 0-4 are rounds 0-19, groups 5-9 rounds 20-39,
    // and so on.
    switch (group / 5) {
    case 0:
        return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1:
        return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2:
        return _mm_sha1rnds4_epu32(abcd, e, 2);
    default:
        return _mm_sha1rnds4_epu32(abcd, e, 3);
    }
}

HARIX_SHA_TARGET void sha1Blocks(uint32_t *state, const uint8_t *data, size_t count)
{
    // Whole 16 bytes reversed: the first word of a block in the top lane.
    const __m128i reversed = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    // E sits in the top lane, beside the first word of a group; the zeros below it leave the other
    // three words unchanged when it is added.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count > 0; --count, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i words[4];
        __m128i abcdPrevious = abcd;
        __m128i e = e0;
        for (int group = 0; group < 20; ++group) {
            __m128i &w = words[group % 4];
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * group)), reversed);
            } else {
                const __m128i &older = words[(group + 1) % 4];            // group - 3
                const __m128i &beforePrevious = words[(group + 2) % 4];   // group - 2
                const __m128i &previous = words[(group + 3) % 4];         // group - 1
                w = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w, older), beforePrevious), previous);
            }
            // A group's E is the A of four rounds earlier, rotated left by 30; sha1nexte takes it
            // from abcdPrevious and adds it to the first word. Group 0 has no earlier rounds in
            // this block and adds e0 as it is. abcdPrevious must be set before abcd moves on.
            e = group == 0 ? _mm_add_epi32(e0, w) : _mm_sha1nexte_epu32(abcdPrevious, w);
            abcdPrevious = abcd;
            abcd = sha1FourRounds(abcd, e, group);
        }
        // The same step yields E after the last round and adds the E the block began with.
        e0 = _mm_sha1nexte_epu32(abcdPrevious, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}
#endif

constexpr uint32_t kSha1Start[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr uint32_t kSha256Start[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

}   // namespace

bool shaExtensionsAvailable()
{
#ifdef HARIX_SHA_EXTENSIONS
    static const bool available = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        // Taken now, because the next call overwrites c.
        const bool sse = (c & bit_SSE4_1) && (c & bit_SSSE3);
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return sse && (b & (1u << 29)) != 0;
    }();
    return available;
#else
    return false;
#endif
}

ShaStream::ShaStream(Algorithm algorithm) : algorithm_(algorithm)
{
    if (algorithm_ == Algorithm::Sha1)
        std::memcpy(state_, kSha1Start, sizeof kSha1Start);
    else
        std::memcpy(state_, kSha256Start, sizeof kSha256Start);
}

// Works on the state it is handed, not on state_, so that result() can pass a copy. In a build
// without the extensions it leaves the state unchanged.
void ShaStream::blocks(uint32_t *state, const uint8_t *data, size_t count) const
{
#ifdef HARIX_SHA_EXTENSIONS
    if (algorithm_ == Algorithm::Sha1)
        sha1Blocks(state, data, count);
    else
        sha256Blocks(state, data, count);
#else
    (void)state;
    (void)data;
    (void)count;
#endif
}

void ShaStream::add(const uint8_t *data, size_t length)
{
    totalBytes_ += length;
    // A block begun earlier is filled first, to keep the bytes in order: with 36 pending, an add
    // of 30 takes 28 to complete the block and leaves 2 for the end of the method.
    if (pendingBytes_ > 0) {
        const size_t taken = std::min(length, sizeof pending_ - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, data, taken);
        pendingBytes_ += taken;
        data += taken;
        length -= taken;
        if (pendingBytes_ < sizeof pending_)
            return;
        blocks(state_, pending_, 1);
        pendingBytes_ = 0;
    }
    const size_t whole = length / 64;
    if (whole > 0)
        blocks(state_, data, whole);
    // Less than a block is left here, so pendingBytes_ stays below 64 between calls, and result()
    // relies on that.
    std::memcpy(pending_, data + whole * 64, length % 64);
    pendingBytes_ = length % 64;
}

QByteArray ShaStream::result() const
{
    // The padding: 0x80, zeros, and the length in bits, big-endian, to a
    // whole block (two when the length does not fit after the bytes left).
    uint32_t state[8];
    std::memcpy(state, state_, sizeof state);
    uint8_t tail[128] = {};
    std::memcpy(tail, pending_, pendingBytes_);
    tail[pendingBytes_] = 0x80;
    // The 0x80 and the length need nine bytes: 55 pending still fit one block, 56 take two.
    const size_t tailBytes = pendingBytes_ + 9 <= 64 ? 64 : 128;
    const uint64_t bits = totalBytes_ * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailBytes - 1 - size_t(i)] = uint8_t(bits >> (8 * i));
    blocks(state, tail, tailBytes / 64);
    const int words = algorithm_ == Algorithm::Sha1 ? 5 : 8;
    QByteArray digest(4 * words, '\0');
    for (int i = 0; i < words; ++i) {
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = char(uint8_t(state[i] >> (24 - 8 * b)));
    }
    return digest;
}
