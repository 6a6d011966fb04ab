// The one output format of every benchmark program: a tab-separated row per
// figure, prefixed with "ROW", which bench/run.sh gathers into one table.
// Everything else a program prints is commentary for the curious.
#pragma once

#include <string>

struct BenchRow {
    std::string figure;
    std::string client;   // the client's value, with its unit
    std::string peer;     // the floor or peer it is held against, with its unit
    std::string ratio;    // client / peer, or "-" where no ratio makes sense
    std::string goal;
    std::string met;      // "yes", "NO", or "-" where the issue sets no goal
};

void printRow(const BenchRow &row);

std::string formatNumber(double value, int decimals);
// "yes" or "NO".
std::string verdict(bool met);
