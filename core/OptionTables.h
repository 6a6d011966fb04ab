// The entries of the settings panel's drop-down lists, per console.
#pragma once

#include <cstdint>

struct OptionRow {
    int32_t rowIndex;      // position in the list; -1 ends the table
    int32_t optionValue;   // value that becomes the CartSettings field
    char optionText[32];
};

constexpr int kMaxOptionRows = 256;   // no table is read further

extern const OptionRow mdMmcTypes[];
extern const OptionRow mdRomSizes[];
extern const OptionRow mdRamTypes[];
extern const OptionRow mdRamSizes[];
extern const OptionRow smsRomSizes[];
extern const OptionRow notUsedOptions[];

// The largest value of a table (for the ROM size lists: the largest ROM the
// console's cartridges have).
int32_t largestOption(const OptionRow *table);
// Whether a table has a row of this value (for the ROM size lists: whether
// the panel can select that size).
bool hasOption(const OptionRow *table, int32_t value);
// The smallest value of a table that is at least `value`; 0 when none is.
int32_t smallestOptionAtLeast(const OptionRow *table, int32_t value);
// The ROM size list of a console.
const OptionRow *romSizeOptions(int console);
