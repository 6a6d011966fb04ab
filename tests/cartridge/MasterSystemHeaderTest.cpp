// The Master System header parser and checksum on synthetic images.
#include "cartridge/MasterSystemHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes +0x0C..+0x0F of a header: product code, version, region and size.
using HeaderTail = std::array<uint8_t, 4>;

// Overwrites 16 bytes at `offset` and never grows the image, so offset + 16 must lie within it.
// The default tail ends in 0x4C: region code 4, size code 0xC.
void putHeader(std::vector<uint8_t> &image, size_t offset, uint16_t checksum, HeaderTail tail = {0, 0, 0, 0x4C})
{
    // The length of 10 takes in the two 0xFF bytes and leaves out the string's terminator, so the
    // checksum follows directly at +0x0A.
    std::memcpy(image.data() + offset, "TMR SEGA\xFF\xFF", 10);
    image[offset + 0x0A] = static_cast<uint8_t>(checksum);
    image[offset + 0x0B] = static_cast<uint8_t>(checksum >> 8);
    std::memcpy(image.data() + offset + 0x0C, tail.data(), tail.size());
}

// The C++ standard fixes the output of mt19937 for a given seed, so a seed gives the same image on
// every run and a failure can be repeated.
std::vector<uint8_t> randomImage(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> image(length);
    for (uint8_t &byte : image)
        byte = static_cast<uint8_t>(random());
    return image;
}

// A fresh vector of the first `length` bytes: AddressSanitizer flags any read past it.
std::vector<uint8_t> cut(const std::vector<uint8_t> &image, size_t length)
{
    return std::vector<uint8_t>(image.begin(), image.begin() + length);
}

std::string hex(size_t value)
{
    // "0x", up to 16 digits of a 64-bit size and the terminator take 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

TEST(MasterSystemHeader, FoundAtEachPlaceWithAChecksumThatMatches)
{
    struct Case {
        size_t length;
        uint32_t offset;
        uint8_t sizeCode;
        uint16_t skipFrom;   // the header bytes the sum leaves out
    };
    // The second image is longer than its size code says: with 0xA the sum stops at 0x2000 of its
    // 0x3001 bytes. It is also too short for a header at 0x3FF0, so the one at 0x1FF0 is found.
    const Case cases[] = {
        {0x2000, 0x1FF0, 0xA, 0x1FF0},
        {0x3001, 0x1FF0, 0xA, 0x1FF0},
        {0x4000, 0x3FF0, 0xB, 0x3FF0},
        {0x8000, 0x7FF0, 0xC, 0x7FF0},
        {0x40000, 0x7FF0, 0x0, 0x7FF0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("header at " + hex(c.offset) + " in " + hex(c.length) + " bytes");
        std::vector<uint8_t> image = randomImage(c.length, c.offset);
        const size_t end = std::min<size_t>(c.length, masterSystemSizeFromCode(c.sizeCode));
        uint16_t sum = 0;
        // This sum is taken apart from the code under test. It leaves out the 16 header bytes, so
        // it can be worked out before the header is written and still hold afterwards.
        for (size_t a = 0; a < end; ++a)
            if (a < c.skipFrom || a >= c.skipFrom + 16u)
                sum = static_cast<uint16_t>(sum + image[a]);
        // The high half of the last byte is region code 4 and the low half the size code: 0xA
        // gives 0x4A.
        putHeader(image, c.offset, sum, {0, 0, 0, static_cast<uint8_t>(0x40 | c.sizeCode)});
        const auto header = parseMasterSystemHeader(image.data(), image.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->offset, c.offset);
        EXPECT_EQ(header->checksum, sum);
        EXPECT_EQ(masterSystemChecksum(image.data(), image.size(), *header), sum);
    }
}

TEST(MasterSystemHeader, TheHighestPlaceWins)
{
    const std::pair<std::vector<uint32_t>, uint32_t> cases[] = {
        {{0x1FF0, 0x3FF0}, 0x3FF0},
        {{0x1FF0, 0x7FF0}, 0x7FF0},
        {{0x3FF0, 0x7FF0}, 0x7FF0},
        {{0x1FF0, 0x3FF0, 0x7FF0}, 0x7FF0},
    };
    for (const auto &[offsets, winner] : cases) {
        SCOPED_TRACE("winner " + hex(winner));
        std::vector<uint8_t> image(0x8000, 0);
        // Each header carries its own offset as its checksum, so the test also sees from which
        // header the fields were read, not just which offset was reported.
        for (const uint32_t offset : offsets)
            putHeader(image, offset, static_cast<uint16_t>(offset));
        const auto header = parseMasterSystemHeader(image.data(), image.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->offset, winner);
        EXPECT_EQ(header->checksum, winner);
    }
}

TEST(MasterSystemHeader, OnlyAHeaderWhollyInsideTheImageCounts)
{
    std::vector<uint8_t> image(0x8000, 0);
    putHeader(image, 0x1FF0, 0x1FF0);
    putHeader(image, 0x7FF0, 0x7FF0);
    // Lengths are paired around the end of a header: 0x1FFF lacks one byte of the lower one,
    // 0x2000 holds it whole. From 0x7FF8 to 0x7FFF the upper header is cut, and the parser must
    // fall back to the lower one instead of giving up.
    const std::pair<size_t, uint32_t> cases[] = {   // length, header found (0: none)
        {0, 0}, {0x10, 0}, {0x1FF8, 0}, {0x1FFF, 0}, {0x2000, 0x1FF0},
        {0x7FF8, 0x1FF0}, {0x7FFF, 0x1FF0}, {0x8000, 0x7FF0},
    };
    for (const auto &[length, found] : cases) {
        SCOPED_TRACE("length " + hex(length));
        const std::vector<uint8_t> part = cut(image, length);
        const auto header = parseMasterSystemHeader(part.data(), part.size());
        ASSERT_EQ(header.has_value(), found != 0);
        if (header) {
            EXPECT_EQ(header->offset, found);
        }
    }
    EXPECT_FALSE(parseMasterSystemHeader(nullptr, 0));
}

TEST(MasterSystemHeader, NoneWithoutTmrSegaAtAHeaderPlace)
{
    // The first four texts are near misses, at places where a header may lie. The last four are
    // the right text elsewhere: 16 bytes early, one byte late, at the start, and at the end of the
    // first 48 KiB, which is no header place even for a 48 KiB ROM.
    const std::pair<std::string, size_t> cases[] = {
        {"TMR SEGB", 0x7FF0}, {"tmr sega", 0x7FF0}, {"TMR  SEG", 0x7FF0}, {" TMR SEG", 0x3FF0},
        {"TMR SEGA", 0x7FE0}, {"TMR SEGA", 0x7FF1}, {"TMR SEGA", 0x0000}, {"TMR SEGA", 0xBFF0},
    };
    for (const auto &[text, offset] : cases) {
        SCOPED_TRACE(text + " at " + hex(offset));
        std::vector<uint8_t> image(0x10000, 0);
        std::memcpy(image.data() + offset, text.data(), text.size());
        EXPECT_FALSE(parseMasterSystemHeader(image.data(), image.size()));
    }
}

TEST(MasterSystemHeader, DecodesProductCodeVersionRegionAndSize)
{
    struct Case {
        HeaderTail tail;
        uint32_t productCode;
        uint8_t version, regionCode, sizeCode;
    };
    // The product code has two decimal digits in each of the first two bytes, low pair first: 0x26
    // 0x70 is 7026. The high half of the third byte counts ten thousands and may exceed 9: 0xA
    // adds 100000, giving 107026, and 0xF with 9999 gives 159999. Its low half is the version. The
    // fourth byte splits into region and size: 0x7F is region 7, size 0xF.
    const Case cases[] = {
        {{0x26, 0x70, 0x00, 0x4C}, 7026, 0, 4, 0xC},
        {{0x26, 0x70, 0x20, 0x4C}, 27026, 0, 4, 0xC},
        {{0x26, 0x70, 0xA1, 0x7F}, 107026, 1, 7, 0xF},
        {{0x01, 0x00, 0x03, 0x30}, 1, 3, 3, 0x0},
        {{0x00, 0x01, 0x00, 0x51}, 100, 0, 5, 0x1},
        {{0x99, 0x99, 0xF5, 0x62}, 159999, 5, 6, 0x2},
        {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0x0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.productCode));
        std::vector<uint8_t> image(0x8000, 0);
        putHeader(image, 0x7FF0, 0xBEEF, c.tail);
        const auto header = parseMasterSystemHeader(image.data(), image.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->checksum, 0xBEEF);   // little-endian: EF BE
        EXPECT_EQ(header->productCode, c.productCode);
        EXPECT_EQ(header->version, c.version);
        EXPECT_EQ(header->regionCode, c.regionCode);
        EXPECT_EQ(header->sizeCode, c.sizeCode);
    }
}

TEST(MasterSystemHeader, RegionNames)
{
    // The function takes the region code itself, not the header byte that holds it: 0x43 has no
    // name, although its halves 4 and 3 both do. The code must be split off first.
    const std::pair<uint8_t, std::string> cases[] = {
        {3, "SMS Japan"}, {4, "SMS Export"}, {5, "GG Japan"}, {6, "GG Export"}, {7, "GG International"},
        {0, ""}, {2, ""}, {8, ""}, {15, ""}, {0x43, ""},
    };
    for (const auto &[code, name] : cases) {
        SCOPED_TRACE("region code " + std::to_string(code));
        EXPECT_EQ(masterSystemRegionName(code), name);
    }
}

TEST(MasterSystemHeader, SizesOfTheSizeCodes)
{
    const uint32_t K = 1024;
    // Indexed by size code. The sizes do not rise with the code: 0xA to 0xF run from 8 to 128 KiB,
    // then 0 to 2 go on from 256 KiB to 1 MiB. 0 stands for a code without a size, as 3 to 9 are.
    const uint32_t sizes[16] = {256 * K, 512 * K, 1024 * K, 0, 0, 0, 0, 0,
                                0, 0, 8 * K, 16 * K, 32 * K, 48 * K, 64 * K, 128 * K};
    for (uint8_t code = 0; code < 16; ++code) {
        SCOPED_TRACE("size code " + std::to_string(code));
        EXPECT_EQ(masterSystemSizeFromCode(code), sizes[code]);
    }
    // Bits above the low four are not masked off; otherwise 0x1C would read as 0xC and give 32
    // KiB.
    EXPECT_EQ(masterSystemSizeFromCode(0x1C), 0u);
}

TEST(MasterSystemChecksum, CoversTheRangeOfEachSizeCode)
{
    constexpr auto kDocumented = MasterSystemRange::Documented;
    constexpr auto kHeaderLeftOut = MasterSystemRange::HeaderLeftOut;
    struct Case {
        uint8_t sizeCode;
        MasterSystemRange range;
        size_t size;
        size_t skipFrom;    // the 16 bytes left out
        uint16_t onesSum;   // the sum when every byte in the range is 1
    };
    // The expected sum is the size less the 16 bytes left out, modulo 65536: 0xC000 - 0x10 is
    // 0xBFF0, and 0x20000 - 0x10 is 0x1FFF0, which wraps to 0xFFF0.
    const Case cases[] = {
        {0xA, kDocumented, 0x2000, 0x1FF0, 0x1FF0},
        {0xB, kDocumented, 0x4000, 0x3FF0, 0x3FF0},
        {0xC, kDocumented, 0x8000, 0x7FF0, 0x7FF0},
        // 48K as documented: 0x0000-0xBFEF, the header at 0x7FF0 summed too.
        {0xD, kDocumented, 0xC000, 0xBFF0, 0xBFF0},
        // 48K with the header left out: 0x0000-0x7FEF and 0x8000-0xBFFF.
        {0xD, kHeaderLeftOut, 0xC000, 0x7FF0, 0xBFF0},
        {0xE, kDocumented, 0x10000, 0x7FF0, 0xFFF0},
        {0xF, kDocumented, 0x20000, 0x7FF0, 0xFFF0},
        {0x0, kDocumented, 0x40000, 0x7FF0, 0xFFF0},
        {0x1, kDocumented, 0x80000, 0x7FF0, 0xFFF0},
        {0x2, kDocumented, 0x100000, 0x7FF0, 0xFFF0},
        // Other size codes name one range, whichever is asked for.
        {0xA, kHeaderLeftOut, 0x2000, 0x1FF0, 0x1FF0},
        {0xC, kHeaderLeftOut, 0x8000, 0x7FF0, 0x7FF0},
        {0xE, kHeaderLeftOut, 0x10000, 0x7FF0, 0xFFF0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("size code " + std::to_string(c.sizeCode) +
                     (c.range == kDocumented ? ", documented range" : ", header left out"));
        // The size code is the one field set. The bytes to leave out must therefore follow from it
        // and the range, not from where a header was found.
        MasterSystemHeader header;
        header.sizeCode = c.sizeCode;

        // 1s in the range, 0xFF in the left-out bytes and past the range's end.
        std::vector<uint8_t> ones(c.size + 0x4000, 0xFF);
        // A byte wrongly counted adds 255 and a byte wrongly missed takes away 1, so a range
        // shifted by a few bytes shows in the sum.
        for (size_t a = 0; a < c.size; ++a)
            if (a < c.skipFrom || a >= c.skipFrom + 16)
                ones[a] = 1;
        EXPECT_EQ(masterSystemChecksum(ones.data(), ones.size(), header, c.range), c.onesSum);

        // Sums of 1s cannot tell ranges apart by multiples of 64K, nor the two
        // 48K ranges: random bytes can.
        const std::vector<uint8_t> image = randomImage(c.size, c.sizeCode);
        // The largest range, 1 MiB of bytes up to 255, stays below 2^28, so nothing overflows
        // before the cast keeps the low 16 bits.
        uint32_t sum = 0;
        for (size_t a = 0; a < c.size; ++a)
            sum += (a >= c.skipFrom && a < c.skipFrom + 16) ? 0 : image[a];
        EXPECT_EQ(masterSystemChecksum(image.data(), image.size(), header, c.range), static_cast<uint16_t>(sum));
    }
}

TEST(MasterSystemChecksum, TheDocumentedRangeIsTheDefault)
{
    // The two 48K ranges differ in whether the bytes at 0x7FF0 or those at 0xBFF0 are left out, so
    // the image needs different sums there. The fixed seed keeps that so on every run.
    const std::vector<uint8_t> image = randomImage(0xC000, 48);
    MasterSystemHeader header;
    header.sizeCode = 0xD;
    const auto documented = masterSystemChecksum(image.data(), image.size(), header, MasterSystemRange::Documented);
    const auto headerLeftOut =
        masterSystemChecksum(image.data(), image.size(), header, MasterSystemRange::HeaderLeftOut);
    ASSERT_TRUE(documented && headerLeftOut);
    // Were the two sums equal, the next check would pass whichever range was the default.
    EXPECT_NE(*documented, *headerLeftOut);
    EXPECT_EQ(masterSystemChecksum(image.data(), image.size(), header), documented);
}

TEST(MasterSystemChecksum, NeedsAKnownSizeCodeAndTheWholeRange)
{
    // As long as the largest range, the 1 MiB of size code 2, so that every case can be cut from
    // it.
    const std::vector<uint8_t> image(0x100000, 1);
    struct Case {
        uint8_t sizeCode;
        size_t length;
        bool summed;
    };
    // The image must be as long as the size code says, not just reach the last byte summed. With
    // 0xA the sum needs bytes up to 0x1FEF, yet 0x1FF0 bytes are refused, as are 0x1FFF. Codes 3,
    // 4 and 9 have no size, so a full 1 MiB does not help them.
    const Case cases[] = {
        {0x3, 0x100000, false}, {0x4, 0x100000, false}, {0x9, 0x100000, false},
        {0xA, 0, false}, {0xA, 0x1FF0, false}, {0xA, 0x1FFF, false}, {0xA, 0x2000, true},
        {0xC, 0x4000, false}, {0xC, 0x7FFF, false}, {0xC, 0x8000, true},
        {0xD, 0xBFFF, false}, {0xD, 0xC000, true},
        {0xE, 0x8000, false}, {0xE, 0xFFFF, false}, {0xE, 0x10000, true},
        {0x2, 0xFFFFF, false}, {0x2, 0x100000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("size code " + std::to_string(c.sizeCode) + ", " + hex(c.length) + " bytes");
        MasterSystemHeader header;
        header.sizeCode = c.sizeCode;
        const std::vector<uint8_t> part = cut(image, c.length);
        EXPECT_EQ(masterSystemChecksum(part.data(), part.size(), header).has_value(), c.summed);
        // Leaving the header out does not change how long the image must be.
        EXPECT_EQ(masterSystemChecksum(part.data(), part.size(), header, MasterSystemRange::HeaderLeftOut).has_value(),
                  c.summed);
    }
    MasterSystemHeader header;
    header.sizeCode = 0xA;
    EXPECT_FALSE(masterSystemChecksum(nullptr, 0, header));
}

}   // namespace
