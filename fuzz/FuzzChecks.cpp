#include "FuzzChecks.h"

#include "cartridge/HeaderText.h"

#include <cstdlib>

void require(bool holds)
{
    if (!holds)
        std::abort();
}

void requireShownText(const std::string &raw)
{
    const std::string shown = headerText(raw);
    require(shown.empty() || (shown.front() != ' ' && shown.back() != ' '));
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        require(c >= 0x20 && c != 0x7F);
        require(c != ' ' || shown[i - 1] != ' ');
    }
}

std::vector<uint8_t> shortenedCopy(const uint8_t *data, size_t size)
{
    const size_t cut = size == 0 ? 0 : data[0] % 32u;
    return std::vector<uint8_t>(data, data + (size > cut ? size - cut : 0));
}

void fuzzInputAndShortenedCopy(void (*fuzz)(const uint8_t *data, size_t size), const uint8_t *data, size_t size)
{
    fuzz(data, size);
    const std::vector<uint8_t> shortened = shortenedCopy(data, size);
    fuzz(shortened.data(), shortened.size());
}
