/*
 * Linear scans that need no sorted rows; none goes past a rowIndex of -1 or past kMaxOptionRows
 * rows.
 */
#include "core/OptionTables.h"

#include <algorithm>

int32_t largestOption(const OptionRow *table)
{
    // Also the result for an empty table or one of only negative values.
    int32_t largest = 0;
    for (int row = 0; table && row < kMaxOptionRows && table[row].rowIndex != -1; ++row)
        largest = std::max(largest, table[row].optionValue);
    return largest;
}

bool hasOption(const OptionRow *table, int32_t value)
{
    for (int row = 0; table && row < kMaxOptionRows && table[row].rowIndex != -1; ++row) {
        if (table[row].optionValue == value)
            return true;
    }
    return false;
}

int32_t smallestOptionAtLeast(const OptionRow *table, int32_t value)
{
    int32_t best = 0;
    for (int row = 0; table && row < kMaxOptionRows && table[row].rowIndex != -1; ++row) {
        const int32_t option = table[row].optionValue;
        // A best of 0 means none found yet: for 200 among 512, 128, 256 it becomes 512, then 256.
        if (option >= value && (best == 0 || option < best))
            best = option;
    }
    return best;
}
