/*
 * Turns measured values into text and prints them as rows on stdout.
 */
#include "BenchRow.h"

#include <cstdio>

void printRow(const BenchRow &row)
{
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", row.figure.c_str(), row.client.c_str(),
                row.peer.c_str(), row.ratio.c_str(), row.goal.c_str(), row.met.c_str());
    // Without this, a row sent to a pipe could wait in the buffer.
    std::fflush(stdout);
}

std::string formatNumber(double value, int decimals)
{
    char text[64];
    // Rounds: 2.346 with 2 decimals gives "2.35"; text past 63 characters is cut.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string verdict(bool met) { return met ? "yes" : "NO"; }
