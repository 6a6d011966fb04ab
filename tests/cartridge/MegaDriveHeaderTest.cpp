// The Mega Drive header parser and checksum on synthetic images.
#include "cartridge/MegaDriveHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes over bytes that are there and never grows the image: offset plus length must lie within
// it.
void put(std::vector<uint8_t> &image, size_t offset, const std::string &bytes)
{
    std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

// Most significant byte first: 0x00200001 becomes 00 20 00 01.
void putBigEndian32(std::vector<uint8_t> &image, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// `text` must be no longer than `size`: the subtraction is unsigned and would wrap to a huge count
// of blanks.
std::string padded(const std::string &text, size_t size)
{
    return text + std::string(size - text.size(), ' ');
}

// A header whose neighbouring fields all differ, so a field read one byte off
// shows; the ROM body after 0x200 is a byte pattern of the given length.
std::vector<uint8_t> megaDriveImage(size_t length)
{
    // Built with at least 0x200 bytes even when fewer are asked for, so that the header writes
    // below stay inside the vector; the return cuts it to length.
    std::vector<uint8_t> image(std::max<size_t>(length, 0x200), 0);
    for (size_t i = 0x200; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    put(image, 0x100, "SEGA MEGA DRIVE ");
    put(image, 0x110, "(C)HRX 2024.JAN ");
    // Seven bytes, six of them not ASCII text, and 41 more fill the 48-byte field up to the
    // overseas title at 0x150.
    put(image, 0x120, "\x83\x6e\x83\x8a\x83\x58 " + padded("DOMESTIC", 41));
    put(image, 0x150, padded("HARIX OVERSEAS TITLE", 48));
    // 14 characters, from 0x180 to 0x18D: the checksum follows with no gap.
    put(image, 0x180, "GM 01234567-89");
    image[0x18E] = 0xAB;
    image[0x18F] = 0xCD;
    put(image, 0x190, padded("J6", 16));
    putBigEndian32(image, 0x1A0, 0x00000000);
    putBigEndian32(image, 0x1A4, 0x000FFFFF);
    putBigEndian32(image, 0x1A8, 0x00200001);
    putBigEndian32(image, 0x1AC, 0x0020FFFF);
    put(image, 0x1B0, "RA\xF8\x20");
    put(image, 0x1F0, "JUE");
    // A fresh vector of exactly `length` bytes (a shrunk one keeps its capacity,
    // which AddressSanitizer would not flag).
    return std::vector<uint8_t>(image.begin(), image.begin() + length);
}

TEST(MegaDriveHeader, ReadsEveryFieldAtItsOffset)
{
    // The expected texts keep their trailing blanks: the parser hands fields over at full width,
    // and trimming is left to others.
    const std::vector<uint8_t> image = megaDriveImage(0x400);
    const auto header = parseMegaDriveHeader(image.data(), image.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->systemName, "SEGA MEGA DRIVE ");
    EXPECT_EQ(header->copyright, "(C)HRX 2024.JAN ");
    EXPECT_EQ(header->domesticTitle, "\x83\x6e\x83\x8a\x83\x58 " + padded("DOMESTIC", 41));
    EXPECT_EQ(header->overseasTitle, padded("HARIX OVERSEAS TITLE", 48));
    EXPECT_EQ(header->serial, "GM 01234567-89");
    EXPECT_EQ(header->checksum, 0xABCD);
    EXPECT_EQ(header->deviceSupport, padded("J6", 16));
    EXPECT_EQ(header->romStart, 0x00000000u);
    EXPECT_EQ(header->romEnd, 0x000FFFFFu);
    EXPECT_EQ(header->ramStart, 0x00200001u);
    EXPECT_EQ(header->ramEnd, 0x0020FFFFu);
    EXPECT_TRUE(header->backupRam);
    EXPECT_EQ(header->region, "JUE");
}

TEST(MegaDriveHeader, FieldsKeepTheirRawBytes)
{
    std::vector<uint8_t> image = megaDriveImage(0x200);
    // The explicit length is needed: made from the literal alone, the string would end at its
    // first zero byte and be empty.
    put(image, 0x120, std::string("\0\0AB\x01\x7f\xff", 7));
    const auto header = parseMegaDriveHeader(image.data(), image.size());
    ASSERT_TRUE(header);
    // The size stays 48 although the field starts with zeros, so a zero byte does not end a field.
    ASSERT_EQ(header->domesticTitle.size(), 48u);
    EXPECT_EQ(header->domesticTitle.substr(0, 7), std::string("\0\0AB\x01\x7f\xff", 7));
}

TEST(MegaDriveHeader, NeedsAllOfTheFirst0x200Bytes)
{
    struct Case {
        size_t length;
        bool parsed;
    };
    // 0x104 bytes hold the whole "SEGA" mark and must still be refused, because the other fields
    // lie beyond them.
    const Case cases[] = {{0, false}, {0xFF, false}, {0x104, false}, {0x1FF, false},
                          {0x200, true}, {0x201, true}, {0x3FF, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const std::vector<uint8_t> image = megaDriveImage(c.length);
        EXPECT_EQ(parseMegaDriveHeader(image.data(), image.size()).has_value(), c.parsed);
    }
    EXPECT_FALSE(parseMegaDriveHeader(nullptr, 0));
}

TEST(MegaDriveHeader, SystemNameMustStartWithSega)
{
    struct Case {
        std::string systemName;
        bool parsed;
    };
    // The first four bytes decide: "SEGA" followed by blanks passes, while a leading blank or
    // lower case fails.
    const Case cases[] = {
        {"SEGA MEGA DRIVE ", true},
        {"SEGA GENESIS    ", true},
        {"SEGA            ", true},
        {" SEGA MEGA DRIVE", false},
        {"sega mega drive ", false},
        {"SEGB MEGA DRIVE ", false},
        {std::string(16, '\0'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.systemName);
        std::vector<uint8_t> image = megaDriveImage(0x200);
        put(image, 0x100, c.systemName);
        const auto header = parseMegaDriveHeader(image.data(), image.size());
        ASSERT_EQ(header.has_value(), c.parsed);
        if (header) {
            EXPECT_EQ(header->systemName, c.systemName);
        }
    }
}

TEST(MegaDriveHeader, BackupRamNeedsRaAt0x1B0)
{
    // Two bytes are replaced and the 0xF8 0x20 after them stay, so the mark alone makes the
    // difference. A wrong mark clears the flag but does not make the header invalid.
    const std::pair<std::string, bool> cases[] = {{"RA", true}, {"ra", false}, {"AR", false}, {"R ", false}};
    for (const auto &[mark, backupRam] : cases) {
        SCOPED_TRACE(mark);
        std::vector<uint8_t> image = megaDriveImage(0x200);
        put(image, 0x1B0, mark);
        const auto header = parseMegaDriveHeader(image.data(), image.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->backupRam, backupRam);
    }
}

TEST(MegaDriveChecksum, SumsBigEndianWordsAfterTheHeader)
{
    struct Case {
        std::vector<uint8_t> body;   // the bytes from 0x200 on
        uint16_t sum;
    };
    // The words are added modulo 65536. 0x1234 + 0x5600 is 0x6834, with the odd 0x56 as a high
    // byte. Twice 0xFFFF is 0x1FFFE, kept as 0xFFFE; 0x100 times 0x0101 is 0x10100, kept as
    // 0x0100.
    const Case cases[] = {
        {{}, 0},
        {{0x12}, 0x1200},                         // a last odd byte is a word's high byte
        {{0x12, 0x34}, 0x1234},
        {{0x12, 0x34, 0x56}, 0x6834},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFE},       // wraps modulo 65536
        {{0x80, 0x00, 0x80, 0x00, 0x00, 0x01}, 0x0001},
        {std::vector<uint8_t>(0x200, 0x01), 0x0100},   // 0x100 words of 0x0101
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("body of " + std::to_string(c.body.size()) + " bytes");
        // The header bytes are all 0xFF: any of them counted would show.
        std::vector<uint8_t> image(0x200, 0xFF);
        image.insert(image.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(megaDriveChecksum(image.data(), image.size()), c.sum);
    }
}

TEST(MegaDriveChecksum, IsZeroForImagesOf0x200BytesOrFewer)
{
    // Filled with 0xFF so that a header byte taken into the sum could not pass as zero.
    const std::vector<uint8_t> image(0x200, 0xFF);
    for (const size_t length : {size_t{0}, size_t{1}, size_t{0xFF}, size_t{0x1FF}, size_t{0x200}}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::vector<uint8_t> cut(image.begin(), image.begin() + length);
        EXPECT_EQ(megaDriveChecksum(cut.data(), cut.size()), 0);
    }
    EXPECT_EQ(megaDriveChecksum(nullptr, 0), 0);
}

TEST(MegaDriveChecksum, MatchesTheHeaderOfAValidImage)
{
    // In the odd length the last byte sits at the even offset 0x20000 and so counts as a high
    // byte.
    for (const size_t length : {size_t{0x20000}, size_t{0x20001}}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::vector<uint8_t> image = megaDriveImage(length);
        // The same sum taken another way: high bytes at even offsets, low at odd.
        uint32_t expected = 0;
        // Only the low 16 bits are used below, so a carry out of them does not matter.
        for (size_t i = 0x200; i < image.size(); ++i)
            expected += (i % 2 == 0) ? image[i] * 256u : image[i];
        // The sum starts at 0x200, so storing it in the header at 0x18E does not change it.
        image[0x18E] = static_cast<uint8_t>(expected >> 8);
        image[0x18F] = static_cast<uint8_t>(expected);
        const auto header = parseMegaDriveHeader(image.data(), image.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->checksum, static_cast<uint16_t>(expected));
        EXPECT_EQ(megaDriveChecksum(image.data(), image.size()), header->checksum);
    }
}

TEST(MegaDriveRomChecksum, SumsTheRomTheHeaderDescribesWhenTheImageHoldsIt)
{
    struct Case {
        size_t length;
        uint32_t romEnd;
        uint32_t limit;
        size_t summedTo;
    };
    // romEnd is the last byte's address, so the ROM ends at romEnd + 1: 0x1FFFF gives 0x20000. If
    // that size is not past the header, exceeds the limit or goes beyond the image, the whole
    // image is summed instead. The last case would need 2^32 bytes, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {0x40000, 0x1FFFF, 0x500000, 0x20000},    // a 128K ROM saved as 256K: its 128K
        {0x40000, 0x20000, 0x500000, 0x20001},    // an odd end: the last byte is a word's high byte
        {0x40000, 0x3FFFF, 0x500000, 0x40000},    // exactly the image
        {0x40000, 0x7FFFF, 0x500000, 0x40000},    // beyond the image (a short dump): the image
        {0x40000, 0x000FF, 0x500000, 0x40000},    // implausible: not past the header
        {0x40000, 0x001FF, 0x500000, 0x40000},
        {0x40000, 0x00200, 0x500000, 0x201},
        {0x40000, 0x1FFFF, 0x10000, 0x40000},     // above the limit
        {0x40000, 0xFFFFFFFF, 0xFFFFFFFF, 0x40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("romEnd " + std::to_string(c.romEnd) + " in " + std::to_string(c.length) + " bytes");
        std::vector<uint8_t> image = megaDriveImage(c.length);
        // Without this change the two sums could agree. The pattern repeats every 256 bytes, and
        // one period adds 0x3F80 modulo 65536; the 512 periods from 0x20000 to 0x40000 add
        // 0x7F0000, whose low 16 bits are 0.
        if (c.summedTo < c.length)   // a byte past the ROM that the whole image's sum sees
            image[c.summedTo] ^= 0x5A;
        MegaDriveHeader header;
        header.romEnd = c.romEnd;
        const uint16_t sum = megaDriveRomChecksum(image.data(), image.size(), header, c.limit);
        // The expected value is the plain checksum of the image cut at summedTo. With 0x201 bytes
        // that is the single byte at 0x200, the pattern's 3, giving 0x0300.
        EXPECT_EQ(sum, megaDriveChecksum(image.data(), c.summedTo));
        if (c.summedTo < c.length) {
            EXPECT_NE(sum, megaDriveChecksum(image.data(), image.size()));
        }
    }
    EXPECT_EQ(megaDriveRomChecksum(nullptr, 0, MegaDriveHeader(), 0x500000), 0);
}

TEST(MegaDriveHeaderRomSize, TakesRomEndPlusOneWhenPlausible)
{
    struct Case {
        uint32_t romEnd;
        uint32_t limit;
        uint32_t size;
    };
    // A size of 0 means that romEnd cannot be used. The limit itself is allowed, and the smallest
    // size accepted is 0x201, one byte more than the header. 0xFFFFFFFE still gives a size that
    // fits in 32 bits; one more would wrap to 0.
    const Case cases[] = {
        {0x000FFFFF, 0x400000, 0x100000},
        {0x003FFFFF, 0x400000, 0x400000},    // exactly the limit
        {0x00400000, 0x400000, 0},           // one byte above it
        {0x00000200, 0x400000, 0x201},
        {0x000001FF, 0x400000, 0},           // only the header
        {0x00000000, 0x400000, 0},
        {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 0},         // would need 2^32 bytes
        {0x000FFFFF, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("romEnd " + std::to_string(c.romEnd) + " limit " + std::to_string(c.limit));
        MegaDriveHeader header;
        header.romEnd = c.romEnd;
        EXPECT_EQ(megaDriveHeaderRomSize(header, c.limit), c.size);
    }
}

}   // namespace
