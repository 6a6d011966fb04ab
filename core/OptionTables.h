// Rows of the settings panel's drop-down lists: each console's ROM sizes
// (in its profile) and the window's own lists.
#pragma once

#include <cstdint>

struct OptionRow {
    int32_t rowIndex;      // position in the list; -1 ends the table
    int32_t optionValue;   // value that becomes the CartSettings field
    char optionText[32];
};

constexpr int kMaxOptionRows = 256;   // no table is read further

// Each function takes a null table as an empty one.

// The largest value of a table (for the ROM size lists: the largest ROM the
// console's cartridges have).
int32_t largestOption(const OptionRow *table);
// Whether a table has a row of this value (for the ROM size lists: whether
// the panel can select that size).
bool hasOption(const OptionRow *table, int32_t value);
// The smallest value of a table that is at least `value`; 0 when none is.
int32_t smallestOptionAtLeast(const OptionRow *table, int32_t value);
