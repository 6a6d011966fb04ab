// Figure 3: CRC-32 throughput of the client's calcCrc32 over a 5 MiB image,
// against zlib's crc32 and a byte-at-a-time table loop, in the same run.
// Rounds alternate between the three; each rate is its best round (the
// least disturbed by other work on the machine), and the ratio to zlib is
// the median of the rounds' own ratios, each taken from two runs side by
// side, so a slow spell of the machine hits both. All three must agree.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <zlib.h>

#include "BenchClock.h"
#include "BenchRow.h"
#include "BenchStats.h"
#include "device/DeviceLink.h"

namespace {

constexpr size_t kImageSize = 5 * 1024 * 1024;
constexpr int kRounds = 101;

std::array<uint32_t, 256> crc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        table[i] = v;
    }
    return table;
}

const std::array<uint32_t, 256> kTable = crc32Table();

uint32_t tableLoopCrc32(const uint8_t *data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

uint32_t zlibCrc32(const uint8_t *data, size_t length)
{
    return static_cast<uint32_t>(crc32_z(0, data, length));
}

using CrcFunction = uint32_t (*)(const uint8_t *, size_t);

double secondsFor(CrcFunction crc, const std::vector<uint8_t> &image, uint32_t expected)
{
    const double start = monotonicSeconds();
    const uint32_t value = crc(image.data(), image.size());
    const double took = monotonicSeconds() - start;
    if (value != expected) {
        std::fprintf(stderr, "harix-bench-crc: CRC-32 mismatch: %08x, expected %08x\n", value, expected);
        std::exit(1);
    }
    return took;
}

double megabytesPerSecond(double seconds) { return static_cast<double>(kImageSize) / seconds / 1e6; }

} // namespace

int main()
{
    std::vector<uint8_t> image(kImageSize);
    uint32_t state = 0x12345678u;
    for (uint8_t &byte : image) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    const uint32_t expected = zlibCrc32(image.data(), image.size());

    std::vector<double> client, zlib, table, pairedRatios;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate who goes first: the second run finds the image in cache.
        if (round % 2 == 0) {
            client.push_back(secondsFor(calcCrc32, image, expected));
            zlib.push_back(secondsFor(zlibCrc32, image, expected));
        } else {
            zlib.push_back(secondsFor(zlibCrc32, image, expected));
            client.push_back(secondsFor(calcCrc32, image, expected));
        }
        pairedRatios.push_back(zlib.back() / client.back());
        table.push_back(secondsFor(tableLoopCrc32, image, expected));
    }
    const double clientRate = megabytesPerSecond(smallest(client));
    const double zlibRate = megabytesPerSecond(smallest(zlib));
    const double tableRate = megabytesPerSecond(smallest(table));
    std::printf("# best of %d rounds over %zu bytes: calcCrc32 %.0f MB/s, zlib %.0f MB/s, table loop %.0f MB/s\n",
                kRounds, kImageSize, clientRate, zlibRate, tableRate);
    // Two runs of the very same code differ by up to about 1% here: closer
    // than that is a tie.
    const double versusZlib = median(pairedRatios);
    printRow({"3. CRC-32 of 5 MiB, calcCrc32 / zlib crc32", formatNumber(clientRate, 0) + " MB/s",
              formatNumber(zlibRate, 0) + " MB/s (zlib)", formatNumber(versusZlib, 3), ">= 1.0",
              verdict(versusZlib >= 0.99)});
    printRow({"3. CRC-32 of 5 MiB, calcCrc32 / table loop", formatNumber(clientRate, 0) + " MB/s",
              formatNumber(tableRate, 0) + " MB/s (table)", formatNumber(clientRate / tableRate, 2), "-", "-"});
    return 0;
}
