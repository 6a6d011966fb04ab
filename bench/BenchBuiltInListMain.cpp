// Figure 5b: the built-in lists of known dumps (each console's software
// list, built into the programs as a constant table sorted by size and
// CRC-32). Nothing is loaded at start-up; what a verdict costs is a lookup.
// Figure: the time to find every entry of both tables again by its size and
// CRC-32, as the KnownDump values a verdict takes, per lookup, against the
// floor of a binary search over the same keys in a plain array. Rounds
// alternate between the two; each figure is the median of its rounds. The
// first lookup in the process is printed too (the table's pages come in).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "BenchRow.h"
#include "BenchStats.h"
#include "consoles/Consoles.h"
#include "core/BuiltInKnownDumps.h"
#include "core/ConsoleProfile.h"
#include "core/KnownDumps.h"

namespace {
constexpr int kRounds = 21;
constexpr double kGoalSeconds = 1e-3;   // per lookup: nothing a dump's end would notice

struct Probe {
    const BuiltInKnownDumps *list;
    uint32_t size;
    uint32_t crc32;
};

uint64_t keyOf(uint32_t size, uint32_t crc32)
{
    return (uint64_t(size) << 32) | crc32;
}

double secondsPerLookup(const std::vector<Probe> &probes)
{
    size_t found = 0;
    const double start = monotonicSeconds();
    for (const Probe &probe : probes)
        found += probe.list->find(probe.size, probe.crc32).size();
    const double took = monotonicSeconds() - start;
    if (found < probes.size()) {
        std::fprintf(stderr, "harix-bench-built-in-list: an entry was not found again\n");
        std::exit(1);
    }
    return took / double(probes.size());
}

double floorPerLookup(const std::vector<Probe> &probes, const std::vector<uint64_t> &keys)
{
    size_t found = 0;
    const double start = monotonicSeconds();
    for (const Probe &probe : probes)
        found += std::binary_search(keys.begin(), keys.end(), keyOf(probe.size, probe.crc32)) ? 1 : 0;
    const double took = monotonicSeconds() - start;
    if (found != probes.size()) {
        std::fprintf(stderr, "harix-bench-built-in-list: the floor missed a key\n");
        std::exit(1);
    }
    return took / double(probes.size());
}
}   // namespace

int main()
{
    registerConsoles();
    const BuiltInKnownDumps *firstList = nullptr;
    std::vector<Probe> probes;
    std::vector<uint64_t> keys;
    for (const ConsoleProfile *console : consoleProfiles()) {
        const BuiltInKnownDumps *list = console->knownDumps;
        if (!list)
            continue;
        if (!firstList)
            firstList = list;
        for (const BuiltInDump &row : *list)
            probes.push_back({list, row.size, row.crc32});
    }
    if (!firstList) {
        std::fprintf(stderr, "harix-bench-built-in-list: no console has a built-in list\n");
        return 1;
    }
    const double firstStart = monotonicSeconds();
    const size_t firstFound = firstList->find(probes.front().size, probes.front().crc32).size();
    const double first = monotonicSeconds() - firstStart;
    for (const Probe &probe : probes)
        keys.push_back(keyOf(probe.size, probe.crc32));
    std::sort(keys.begin(), keys.end());

    std::vector<double> client, floor;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            client.push_back(secondsPerLookup(probes));
            floor.push_back(floorPerLookup(probes, keys));
        } else {
            floor.push_back(floorPerLookup(probes, keys));
            client.push_back(secondsPerLookup(probes));
        }
    }
    const double lookup = median(client);
    const double bare = median(floor);
    std::printf("# %zu entries; first lookup in the process %.1f us (%zu found); lookup: median %.2f us, best "
                "%.2f us, worst %.2f us; bare binary search: median %.3f us\n",
                probes.size(), first * 1e6, firstFound, lookup * 1e6, smallest(client) * 1e6,
                largest(client) * 1e6, bare * 1e6);
    printRow({"5b. Look up a dump in the built-in lists (" + std::to_string(probes.size()) +
                  " entries, nothing loaded at start-up)",
              formatNumber(lookup * 1e6, 2) + " us", formatNumber(bare * 1e6, 3) + " us (binary search of keys)",
              formatNumber(lookup / bare, 0), "< 1 ms", verdict(lookup < kGoalSeconds)});
    return 0;
}
