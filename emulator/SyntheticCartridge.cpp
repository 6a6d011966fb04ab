/*
 * Builds ROM images for two consoles in memory, edits their header fields and CRC-32 values, and
 * writes them to disk. The two make functions fill the image with seeded bytes, lay the header
 * over them and store a checksum from the same sum function that the validity checks use. The
 * editing functions change the caller's image in place, after checking that it is large enough.
 * Their order matters: a later change in the first 8 KiB spoils a key set by forceFirst8kCrc, and
 * a later change anywhere spoils the CRC set by forceWholeCrc.
 */
#include "emulator/SyntheticCartridge.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator/EmuCrc.h"

namespace {

constexpr size_t kBankSize = 0x4000;
constexpr size_t kFirst8k = 8192;
constexpr size_t kKeyOffset = 0x1000;
// Past the first 8 KiB (the key stays) and away from both consoles' headers.
constexpr size_t kWholeCrcOffset = 0x3000;

// Mega Drive header fields.
constexpr size_t kMdHeader = 0x100;
constexpr size_t kMdChecksum = 0x18E;
constexpr size_t kMdRomStart = 0x1A0;
constexpr size_t kMdRomEnd = 0x1A4;
// The sum starts just past the header, so header edits, the stored checksum included, leave it
// unchanged.
constexpr size_t kMdChecksumFrom = 0x200;
constexpr size_t kMdRamField = 0x1B0;
constexpr uint8_t kMdEepromType = 0xE8;

// Master System header fields.
constexpr size_t kSmsHeader = 0x7FF0;
constexpr size_t kSmsChecksum = 0x7FFA;
constexpr size_t kSmsHeaderMinImage = 0x8000;

// A well-mixed byte of (seed, bank, offset): neighbouring banks, offsets and
// seeds all give unrelated bytes, so a wrong bank or lane differs almost
// everywhere.
uint8_t fillByte(uint32_t seed, uint32_t bank, uint32_t offsetInBank)
{
    // Unsigned arithmetic wraps, which the mixing relies on; bank + 1 keeps bank 0 from dropping
    // out of the mix.
    uint32_t x = seed * 0x9E3779B1u ^ (bank + 1) * 0x85EBCA77u ^ offsetInBank * 0xC2B2AE3Du;
    // The shifts fold high bits into the low ones, because only the lowest byte is returned.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<uint8_t>(x);
}

std::vector<uint8_t> filledImage(size_t size, uint32_t seed)
{
    std::vector<uint8_t> image(size);
    // Offset 0x4005, for example, is byte 5 of bank 1.
    for (size_t i = 0; i < size; ++i)
        image[i] = fillByte(seed, static_cast<uint32_t>(i / kBankSize), static_cast<uint32_t>(i % kBankSize));
    return image;
}

// Fills exactly `width` bytes: longer text is cut, shorter text is padded with blanks, and no
// terminating zero is stored. The caller must make sure that offset + width lies within the image.
void putText(std::vector<uint8_t> &image, size_t offset, const char *text, size_t width)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i)
        image[offset + i] = static_cast<uint8_t>(i < length ? text[i] : ' ');
}

void putBe16(std::vector<uint8_t> &image, size_t offset, uint16_t value)
{
    image[offset] = static_cast<uint8_t>(value >> 8);
    image[offset + 1] = static_cast<uint8_t>(value);
}

void putBe32(std::vector<uint8_t> &image, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// `offset` itself must lie in the image; only the second byte may be missing, and it then counts
// as 0. A lone last byte 0xAB reads as 0xAB00.
uint16_t be16At(const std::vector<uint8_t> &image, size_t offset)
{
    const uint8_t low = offset + 1 < image.size() ? image[offset + 1] : 0;
    return static_cast<uint16_t>((image[offset] << 8) | low);
}

// Master System ROM size codes (low nibble of 0x7FFF) and the bytes each covers.
struct SmsSizeCode {
    size_t bytes;
    uint8_t code;
};
// Kept in ascending order of size, because smsSizeCodeFor takes the last entry that fits.
constexpr std::array<SmsSizeCode, 6> kSmsSizeCodes = {{
    {0x8000, 0xC}, {0x10000, 0xE}, {0x20000, 0xF}, {0x40000, 0x0}, {0x80000, 0x1}, {0x100000, 0x2},
}};

// Picks the largest listed size that the image fills: 0xC000 bytes give the 0x8000 entry, and
// anything above 1 MiB gives the 0x100000 one. An image below 0x8000 bytes also gets the first
// entry, so callers check for that size beforehand.
const SmsSizeCode &smsSizeCodeFor(size_t imageSize)
{
    const SmsSizeCode *best = &kSmsSizeCodes[0];
    for (const SmsSizeCode &entry : kSmsSizeCodes) {
        if (entry.bytes <= imageSize)
            best = &entry;
    }
    return *best;
}

}  // namespace

// Adds modulo 0x10000. An image of 0x200 bytes or fewer has nothing to sum and gives 0.
uint16_t megaDriveChecksum(const std::vector<uint8_t> &image)
{
    uint16_t sum = 0;
    for (size_t offset = kMdChecksumFrom; offset < image.size(); offset += 2)
        sum = static_cast<uint16_t>(sum + be16At(image, offset));
    return sum;
}

// The size test comes first because be16At reads the stored word without checking its offset.
bool megaDriveChecksumValid(const std::vector<uint8_t> &image)
{
    return image.size() >= kMdChecksumFrom && be16At(image, kMdChecksum) == megaDriveChecksum(image);
}

uint16_t masterSystemChecksum(const std::vector<uint8_t> &image)
{
    if (image.size() < kSmsHeaderMinImage)
        return 0;
    // The header itself is left out of the sum.
    const size_t end = smsSizeCodeFor(image.size()).bytes;
    uint16_t sum = 0;
    // Skipping 0x7FF0 to 0x7FFF lets the checksum be stored there without changing its own sum.
    // Bytes past the size code's range do not count either: a 0xC000-byte image is summed only up
    // to 0x7FEF.
    for (size_t i = 0; i < end; ++i) {
        if (i < kSmsHeader || i >= kSmsHeaderMinImage)
            sum = static_cast<uint16_t>(sum + image[i]);
    }
    return sum;
}

bool masterSystemChecksumValid(const std::vector<uint8_t> &image)
{
    if (image.size() < kSmsHeaderMinImage)
        return false;
    const uint16_t stored = static_cast<uint16_t>(image[kSmsChecksum] | (image[kSmsChecksum + 1] << 8));
    return stored == masterSystemChecksum(image);
}

std::vector<uint8_t> makeMegaDriveImage(size_t size, uint32_t seed)
{
    std::vector<uint8_t> image = filledImage(size, seed);
    if (size < kMdChecksumFrom)
        return image;
    putText(image, kMdHeader, "SEGA MEGA DRIVE ", 16);
    putText(image, 0x110, "(C)HRX 2024.JAN ", 16);
    char title[49];
    std::snprintf(title, sizeof title, "HARIX SYNTHETIC CART %08X", static_cast<unsigned>(seed));
    putText(image, 0x120, title, 48);
    putText(image, 0x150, title, 48);
    putText(image, 0x180, "GM 00000000-00", 14);
    putText(image, 0x190, "J", 16);
    putBe32(image, kMdRomStart, 0);
    // The end is the address of the last byte, so a 0x80000-byte image stores 0x7FFFF.
    putBe32(image, kMdRomEnd, static_cast<uint32_t>(size - 1));
    putBe32(image, 0x1A8, 0xFF0000);
    putBe32(image, 0x1AC, 0xFFFFFF);
    putText(image, 0x1B0, "", 12);   // no backup RAM
    putText(image, 0x1BC, "", 12);
    putText(image, 0x1C8, "", 40);
    putText(image, 0x1F0, "JUE", 16);
    putBe16(image, kMdChecksum, megaDriveChecksum(image));
    return image;
}

std::vector<uint8_t> makeMasterSystemImage(size_t size, uint32_t seed)
{
    std::vector<uint8_t> image = filledImage(size, seed);
    if (size < kSmsHeaderMinImage)
        return image;
    std::memcpy(image.data() + kSmsHeader, "TMR SEGA", 8);
    image[0x7FF8] = 0;
    image[0x7FF9] = 0;
    image[0x7FFC] = 0x99;   // product code 9999, version 0
    image[0x7FFD] = 0x99;
    image[0x7FFE] = 0x00;
    // The low nibble must match the range that masterSystemChecksum sums, so both come from
    // smsSizeCodeFor; a 32 KiB image gets 0x4C.
    image[0x7FFF] = static_cast<uint8_t>(0x40 | smsSizeCodeFor(size).code);   // export region
    const uint16_t sum = masterSystemChecksum(image);
    image[kSmsChecksum] = static_cast<uint8_t>(sum);
    image[kSmsChecksum + 1] = static_cast<uint8_t>(sum >> 8);
    return image;
}

namespace {
// Sets the 4 bytes at `at` so that the CRC-32 of the first `length` bytes
// becomes `key`. CRC-32 is affine over GF(2), so setting bit j of the 4 bytes
// XORs a fixed column into it: solve for the bits by Gaussian elimination.
bool solveCrc(std::vector<uint8_t> &image, size_t length, size_t at, uint32_t key)
{
    // The four bytes must lie within the first `length` bytes, or changing them could not move the
    // CRC. They are saved for the failure path.
    const std::array<uint8_t, 4> before = {image[at], image[at + 1], image[at + 2], image[at + 3]};
    std::memset(image.data() + at, 0, 4);
    const uint32_t base = emu::crc32Ieee(image.data(), length);
    std::array<uint32_t, 32> columns{};
    // Bit 10, for example, is mask 0x04 in the second byte. XOR with `base` removes what the other
    // bytes contribute and leaves the effect of that bit alone.
    for (int bit = 0; bit < 32; ++bit) {
        image[at + bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
        columns[bit] = emu::crc32Ieee(image.data(), length) ^ base;
        image[at + bit / 8] = 0;
    }

    // Track which input bits make up each reduced column.
    std::array<uint32_t, 32> combination{};
    for (int bit = 0; bit < 32; ++bit)
        combination[bit] = 1u << bit;
    std::array<int, 32> pivotColumn;
    pivotColumn.fill(-1);
    // Each column is reduced from its top bit down until its highest set bit is in a row without a
    // pivot, which it then claims.
    for (int column = 0; column < 32; ++column) {
        for (int row = 31; row >= 0; --row) {
            if (!(columns[column] >> row & 1u))
                continue;
            if (pivotColumn[row] < 0) {
                pivotColumn[row] = column;
                break;
            }
            // The pivot's highest bit is this row, so the XOR clears it and disturbs only lower
            // rows, which the scan has yet to reach. The same XOR on `combination` keeps track of
            // the input bits behind the column.
            columns[column] ^= columns[pivotColumn[row]];
            combination[column] ^= combination[pivotColumn[row]];
        }
    }
    // The difference still to be made; each pivot used clears its highest remaining bit and adds
    // that pivot's input bits.
    uint32_t target = key ^ base;
    uint32_t inputBits = 0;
    for (int row = 31; row >= 0; --row) {
        if (!(target >> row & 1u))
            continue;
        if (pivotColumn[row] < 0) {
            std::memcpy(image.data() + at, before.data(), 4);
            return false;   // cannot happen for 4 consecutive bytes, kept for safety
        }
        target ^= columns[pivotColumn[row]];
        inputBits ^= combination[pivotColumn[row]];
    }
    // The byte order matches the bit numbering used for the columns: bits 0 to 7 go into the first
    // byte.
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<uint8_t>(inputBits >> (8 * i));
    return true;
}
}   // namespace

bool forceFirst8kCrc(std::vector<uint8_t> &image, uint32_t key, bool megaDrive)
{
    if (image.size() < kFirst8k)
        return false;
    // The compensating word for the Mega Drive sum must lie past the first 8 KiB.
    if (megaDrive && image.size() < kFirst8k + 2)
        return false;

    const std::array<uint8_t, 4> before = {image[kKeyOffset], image[kKeyOffset + 1],
                                           image[kKeyOffset + 2], image[kKeyOffset + 3]};
    if (!solveCrc(image, kFirst8k, kKeyOffset, key))
        return false;

    if (megaDrive) {
        // Keep the header sum: give back the change of the two words at the
        // key through the word at 8 KiB, outside the identified bytes.
        const uint16_t oldWords = static_cast<uint16_t>(((before[0] << 8) | before[1]) + ((before[2] << 8) | before[3]));
        const uint16_t newWords = static_cast<uint16_t>(be16At(image, kKeyOffset) + be16At(image, kKeyOffset + 2));
        // The total stays the same modulo 0x10000. If the key words go from a sum of 0x1235 to
        // 0x2010, a word of 0x5000 here becomes 0x4225. The key offset is even, so these are the
        // same words that megaDriveChecksum adds.
        putBe16(image, kFirst8k, static_cast<uint16_t>(be16At(image, kFirst8k) + oldWords - newWords));
    } else if (image.size() >= kSmsHeaderMinImage &&
               std::memcmp(image.data() + kSmsHeader, "TMR SEGA", 8) == 0) {
        // The key bytes are part of this sum, so it is taken after they change; the checksum lies
        // past 8 KiB, so storing it leaves the new CRC intact.
        const uint16_t sum = masterSystemChecksum(image);
        image[kSmsChecksum] = static_cast<uint8_t>(sum);
        image[kSmsChecksum + 1] = static_cast<uint8_t>(sum >> 8);
    }
    return true;
}

bool forceWholeCrc(std::vector<uint8_t> &image, uint32_t crc)
{
    if (image.size() < kWholeCrcOffset + 4)
        return false;
    // The CRC covers every byte, so this has to be the last edit to the image.
    return solveCrc(image, image.size(), kWholeCrcOffset, crc);
}

bool setMegaDriveRamField(std::vector<uint8_t> &image, uint8_t type, uint32_t first, uint32_t last)
{
    if (image.size() < kMdChecksumFrom)
        return false;
    image[kMdRamField] = 'R';
    image[kMdRamField + 1] = 'A';
    image[kMdRamField + 2] = type;
    image[kMdRamField + 3] = type == kMdEepromType ? 0x40 : 0x20;
    putBe32(image, kMdRamField + 4, first);
    putBe32(image, kMdRamField + 8, last);
    return true;
}

bool setMegaDriveSystemType(std::vector<uint8_t> &image, const char *type)
{
    if (image.size() < kMdChecksumFrom)
        return false;
    putText(image, kMdHeader, type, 16);
    return true;
}

bool setCodemastersHeader(std::vector<uint8_t> &image)
{
    constexpr size_t kHeader = 0x7FE0;
    constexpr size_t kHeaderEnd = 0x7FF0;
    if (image.size() < kSmsHeaderMinImage)
        return false;
    // The count has one byte, so it is capped at 255; 32 KiB gives 2.
    image[kHeader] = static_cast<uint8_t>(std::min<size_t>(image.size() / kBankSize, 0xFF));
    // 24 January 1994, 13:45, as the cartridges keep it: day, month, year, hour, minute.
    const uint8_t built[] = {0x24, 0x01, 0x94, 0x13, 0x45};
    std::memcpy(image.data() + kHeader + 1, built, sizeof built);
    // Clears the last ten header bytes; the first four of them receive the sum and its complement
    // below.
    std::memset(image.data() + kHeader + 6, 0, kHeaderEnd - kHeader - 6);
    uint16_t sum = 0;
    for (size_t at = 0; at + 1 < image.size(); at += 2) {
        if (at < kHeader || at >= kHeaderEnd)
            sum = static_cast<uint16_t>(sum + (image[at] | image[at + 1] << 8));
    }
    // The two words add up to 0 modulo 0x10000: a sum of 0x1234 gives 0xEDCC, and 0 gives 0.
    const uint16_t complement = static_cast<uint16_t>(0x10000 - sum);
    image[kHeader + 6] = static_cast<uint8_t>(sum);
    image[kHeader + 7] = static_cast<uint8_t>(sum >> 8);
    image[kHeader + 8] = static_cast<uint8_t>(complement);
    image[kHeader + 9] = static_cast<uint8_t>(complement >> 8);
    if (std::memcmp(image.data() + kSmsHeader, "TMR SEGA", 8) == 0) {
        const uint16_t tmr = masterSystemChecksum(image);
        image[kSmsChecksum] = static_cast<uint8_t>(tmr);
        image[kSmsChecksum + 1] = static_cast<uint8_t>(tmr >> 8);
    }
    return true;
}

bool writeImageFile(const std::string &path, const std::vector<uint8_t> &image)
{
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    if (!image.empty() && std::fwrite(image.data(), 1, image.size(), file.get()) != image.size())
        return false;
    // Buffered bytes may reach the file only on closing, so the result of fclose counts too.
    // release() keeps the deleter from closing the file a second time.
    return std::fclose(file.release()) == 0;
}
