// Synthetic cartridges: valid headers, distinguishable banks, a chosen key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "emulator/SyntheticCartridge.h"
#include "cartridge/ByteOrder.h"

namespace {

// The inner call with Z_NULL returns zlib's starting value and the outer one runs it over the
// first `length` bytes. Nothing compares `length` with the image, so a caller must pass at most
// image.size().
uint32_t zlibCrc(const std::vector<uint8_t> &image, size_t length)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), image.data(), static_cast<uInt>(length)));
}

// Count of equal bytes between two 16 KiB banks, lane-swapped or not.
size_t sameBytes(const uint8_t *a, const uint8_t *b, size_t length)
{
    size_t same = 0;
    for (size_t i = 0; i < length; ++i)
        same += a[i] == b[i];
    return same;
}

TEST(EmuSyntheticCartridge, MegaDriveHeader)
{
    // The last size, 5 MiB, lies above the Mega Drive's 4 MiB cartridge space, so the header and
    // the sum are held to the same rules there.
    for (size_t size : {size_t{128 * 1024}, size_t{512 * 1024}, size_t{5u << 20}}) {
        const std::vector<uint8_t> image = makeMegaDriveImage(size, 3);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(std::string(image.begin() + 0x100, image.begin() + 0x110), "SEGA MEGA DRIVE ");
        EXPECT_EQ(bigEndian32(image.data() + 0x1A0), 0u);
        // The end address is inclusive: a 128 KiB image must store 0x1FFFF, not 0x20000.
        EXPECT_EQ(bigEndian32(image.data() + 0x1A4), size - 1);
        // The stored sum, recomputed here from the words themselves.
        uint16_t sum = 0;
        // The sum starts after the 0x200-byte header, so the stored value at 0x18E never feeds
        // into itself. Words are big-endian and the cast wraps the total modulo 65536. The loop
        // reads pairs, so `size` has to be even.
        for (size_t i = 0x200; i < size; i += 2)
            sum = static_cast<uint16_t>(sum + (image[i] << 8 | image[i + 1]));
        EXPECT_EQ(image[0x18E] << 8 | image[0x18F], sum) << size;
        EXPECT_TRUE(megaDriveChecksumValid(image));
    }
}

TEST(EmuSyntheticCartridge, MasterSystemHeader)
{
    // A 16 KiB image ends at 0x3FFF, below the tag's place at 0x7FF0, so the search has to come
    // back with end(), meaning no tag anywhere.
    const std::vector<uint8_t> small = makeMasterSystemImage(16 * 1024, 1);
    const std::string tag = "TMR SEGA";
    EXPECT_EQ(std::search(small.begin(), small.end(), tag.begin(), tag.end()), small.end());
    // 32 KiB is the smallest size here that reaches the tag: the 16 bytes from 0x7FF0 end exactly
    // at 0x8000.
    for (size_t size : {size_t{32 * 1024}, size_t{128 * 1024}, size_t{512 * 1024}}) {
        const std::vector<uint8_t> image = makeMasterSystemImage(size, 4);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(std::memcmp(image.data() + 0x7FF0, "TMR SEGA", 8), 0) << size;
        EXPECT_TRUE(masterSystemChecksumValid(image)) << size;
    }
}

// A wrong bank, a byte swap or a lane swap must show almost everywhere.
TEST(EmuSyntheticCartridge, BanksSeedsAndLanesDiffer)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(512 * 1024, 5);
    const std::vector<uint8_t> other = makeMasterSystemImage(512 * 1024, 6);
    constexpr size_t kBank = 0x4000;
    // 512 KiB holds 32 banks of 0x4000 bytes. Unrelated bytes agree about once in 256, some 64
    // times in a bank, so the limit of kBank / 64 = 256 leaves chance a factor of four. The
    // neighbour comparison further down shifts one side by a byte and so takes kBank - 1 pairs,
    // which keeps its last read inside the bank.
    for (size_t a = 0; a < 32; ++a) {
        for (size_t b = a + 1; b < 32; ++b)
            EXPECT_LT(sameBytes(&image[a * kBank], &image[b * kBank], kBank), kBank / 64) << a << " " << b;
        EXPECT_LT(sameBytes(&image[a * kBank], &other[a * kBank], kBank), kBank / 64) << a;
        // Neighbouring bytes (a swapped pair of a 16-bit word) differ too.
        EXPECT_LT(sameBytes(&image[a * kBank], &image[a * kBank + 1], kBank - 1), kBank / 64) << a;
    }
}

TEST(EmuSyntheticCartridge, ForcedKeyComesOutExactly)
{
    const uint32_t keys[] = {0x00000000u, 0xFFFFFFFFu, 0xDEADBEEFu, 0x12345678u, 0x80000001u};
    for (bool megaDrive : {true, false}) {
        for (uint32_t key : keys) {
            SCOPED_TRACE(key);
            // The key doubles as the seed, so each round also starts from different contents.
            std::vector<uint8_t> image = megaDrive ? makeMegaDriveImage(256 * 1024, key)
                                                   : makeMasterSystemImage(256 * 1024, key);
            const std::vector<uint8_t> before = image;
            // A failure ends the test here, because the comparisons below mean nothing unless the
            // key was set.
            ASSERT_TRUE(forceFirst8kCrc(image, key, megaDrive));
            EXPECT_EQ(zlibCrc(image, 8192), key);
            if (megaDrive)
                EXPECT_TRUE(megaDriveChecksumValid(image));
            else
                EXPECT_TRUE(masterSystemChecksumValid(image));
            // Only the key bytes, and the Mega Drive's compensating word
            // or the Master System checksum, change.
            for (size_t i = 0; i < image.size(); ++i) {
                // The four key bytes lie inside the first 8 KiB and steer its CRC. The word at
                // 8192 is the first one past that range, and 0x7FFA is further out still, so the
                // checksum can be put right there without disturbing the key.
                const bool allowed = (i >= 0x1000 && i < 0x1004) ||
                                     (megaDrive && (i == 8192 || i == 8193)) ||
                                     (!megaDrive && (i == 0x7FFA || i == 0x7FFB));
                if (!allowed) {
                    // ASSERT stops at the first stray byte instead of reporting up to 262144 of
                    // them.
                    ASSERT_EQ(image[i], before[i]) << "offset " << i;
                }
            }
        }
    }
}

TEST(EmuSyntheticCartridge, ForcedKeyNeedsRoom)
{
    // 4096 bytes end at 0xFFF, just before the key bytes at 0x1000. The call must refuse and leave
    // the image as it was.
    std::vector<uint8_t> tiny = makeMasterSystemImage(4096, 1);
    const std::vector<uint8_t> before = tiny;
    EXPECT_FALSE(forceFirst8kCrc(tiny, 0x1234, false));
    EXPECT_EQ(tiny, before);

    // Exactly 8 KiB is enough for a Master System image, although it has no checksum field at
    // 0x7FFA to correct.
    std::vector<uint8_t> exact = makeMasterSystemImage(8192, 1);
    ASSERT_TRUE(forceFirst8kCrc(exact, 0x1234, false));
    EXPECT_EQ(zlibCrc(exact, 8192), 0x1234u);
}

// Rows that share their first 8 KiB differ in their whole image: both CRCs
// can be set at once.
TEST(SyntheticCartridge, WholeImageCrcKeepsTheKey)
{
    // The key goes in first and the whole-image CRC second, so the second step must reach its
    // value without touching the first 8 KiB.
    std::vector<uint8_t> image = makeMasterSystemImage(262144, 4);
    ASSERT_TRUE(forceFirst8kCrc(image, 0xC2D1A562, false));
    ASSERT_TRUE(forceWholeCrc(image, 0x8333C86E));
    EXPECT_EQ(zlibCrc(image, 8192), 0xC2D1A562u);
    EXPECT_EQ(zlibCrc(image, image.size()), 0x8333C86Eu);
    // 0x3003 is 12291 bytes: room for the key's 8 KiB, yet still too short for the whole-image
    // step.
    std::vector<uint8_t> tiny(0x3003, 0);
    EXPECT_FALSE(forceWholeCrc(tiny, 1));
}

// The "RA" field: its bytes as the header has them, the checksum still
// right, nothing else changed.
TEST(EmuSyntheticCartridge, MegaDriveRamField)
{
    struct Case {
        uint8_t type;
        uint32_t first, last;
        uint8_t second;   // the byte after the type
    };
    // The rows vary the parity of the addresses: both odd for 0xF8 and 0xB8, both even for 0xF0,
    // even to odd for 0xE0, and a single address for 0xE8, the one row with 0x40 as its second
    // byte.
    const Case cases[] = {
        {0xF8, 0x200001, 0x203FFF, 0x20}, {0xB8, 0x200001, 0x20FFFF, 0x20}, {0xF0, 0x200000, 0x203FFE, 0x20},
        {0xE0, 0x200000, 0x203FFF, 0x20}, {0xE8, 0x200001, 0x200001, 0x40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<uint8_t> image = makeMegaDriveImage(256 * 1024, 9);
        const std::vector<uint8_t> before = image;
        ASSERT_TRUE(setMegaDriveRamField(image, c.type, c.first, c.last));
        EXPECT_EQ(image[0x1B0], 'R');
        EXPECT_EQ(image[0x1B1], 'A');
        EXPECT_EQ(image[0x1B2], c.type);
        EXPECT_EQ(image[0x1B3], c.second);
        EXPECT_EQ(bigEndian32(image.data() + 0x1B4), c.first);
        EXPECT_EQ(bigEndian32(image.data() + 0x1B8), c.last);
        EXPECT_TRUE(megaDriveChecksumValid(image));
        for (size_t i = 0; i < image.size(); ++i) {
            // The field takes 12 bytes, 0x1B0 to 0x1BB: two letters, two type bytes and two 32-bit
            // addresses. It sits below 0x200, outside the summed words, so the stored checksum
            // needs no change.
            if (i < 0x1B0 || i >= 0x1BC) {
                ASSERT_EQ(image[i], before[i]) << "offset " << i;
            }
        }
        // A key set afterwards keeps both.
        ASSERT_TRUE(forceFirst8kCrc(image, 0xCAFEF00Du, true));
        // The header is part of the first 8 KiB, so the order matters: writing the field after the
        // key would change the CRC again.
        EXPECT_EQ(zlibCrc(image, 8192), 0xCAFEF00Du);
        EXPECT_EQ(image[0x1B2], c.type);
        EXPECT_TRUE(megaDriveChecksumValid(image));
    }

    // One byte short of a full 0x200-byte header is refused, even though the field itself would
    // end at 0x1BB.
    std::vector<uint8_t> headerless = makeMegaDriveImage(0x1FF, 1);
    const std::vector<uint8_t> before = headerless;
    EXPECT_FALSE(setMegaDriveRamField(headerless, 0xF8, 0x200001, 0x203FFF));
    EXPECT_EQ(headerless, before);
}

}  // namespace
