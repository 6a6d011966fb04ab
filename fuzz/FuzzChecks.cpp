/*
 * Aborts the process when a parser's promise fails, and derives the decoded text and the shortened
 * input that the fuzz targets test with.
 */
#include "FuzzChecks.h"

#include "cartridge/HeaderText.h"

#include <cstdlib>

void require(bool holds)
{
    if (!holds)
        std::abort();
}

namespace {

void requireShownDecoded(const std::u16string &decoded)
{
    const std::u16string shown = headerText(decoded);
    require(shown.empty() || (shown.front() != u' ' && shown.back() != u' '));
    for (size_t i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i];
        require(c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xA0 && c != 0x3000);
        // Reading shown[i - 1] is in range: the check above has ruled out a blank at index 0.
        require(c != u' ' || shown[i - 1] != u' ');
    }
}

}   // namespace

void requireShownText(const std::string &raw)
{
    std::u16string bytes, pairs;
    for (const char c : raw)
        bytes += static_cast<char16_t>(static_cast<unsigned char>(c));
    // An odd last byte is left out; the bytes 0x30 0x00 make the unit 0x3000.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(raw[i]), low = static_cast<unsigned char>(raw[i + 1]);
        pairs += static_cast<char16_t>(high << 8 | low);
    }
    requireShownDecoded(bytes);
    requireShownDecoded(pairs);
}

std::vector<uint8_t> shortenedCopy(const uint8_t *data, size_t size)
{
    // A first byte of 0x25 cuts 5 bytes; a cut as long as the input or longer leaves an empty
    // copy.
    const size_t cut = size == 0 ? 0 : data[0] % 32u;
    return std::vector<uint8_t>(data, data + (size > cut ? size - cut : 0));
}

void fuzzInputAndShortenedCopy(void (*fuzz)(const uint8_t *data, size_t size), const uint8_t *data, size_t size)
{
    fuzz(data, size);
    const std::vector<uint8_t> shortened = shortenedCopy(data, size);
    fuzz(shortened.data(), shortened.size());
}
