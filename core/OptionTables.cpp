#include "core/OptionTables.h"

#include <algorithm>

#include "core/ConsoleType.h"

const OptionRow mdMmcTypes[] = {
    {0, 0, "Normal"},
    {1, 1, "Supter Street Fighter"},
    {2, 2, "Homebrew"},
    {-1, 0, "END"},
};

const OptionRow mdRomSizes[] = {
    {0, 131072, "128 Kbytes"},
    {1, 262144, "256 Kbytes"},
    {2, 393216, "384 Kbytes"},
    {3, 524288, "512 Kbytes"},
    {4, 655360, "640 Kbytes"},
    {5, 786432, "768 Kbytes"},
    {6, 1048576, "1024 Kbytes"},
    {7, 1310720, "1280 Kbytes"},
    {8, 1572864, "1536 Kbytes"},
    {9, 2097152, "2048 Kbytes"},
    {10, 2621440, "2560 Kbytes"},
    {11, 3145728, "3072 Kbytes"},
    {12, 4194304, "4096 Kbytes"},
    {13, 5242880, "5120 Kbytes"},
    {-1, 0, "END"},
};

const OptionRow mdRamTypes[] = {
    {0, 0, "SRAM"},
    {1, 1, "EEP"},
    {-1, 0, "END"},
};

const OptionRow mdRamSizes[] = {
    {0, 16384, "16 K"},
    {1, 32768, "32 K"},
    {2, 65536, "64 K"},
    {3, 131072, "128 K"},
    {-1, 0, "END"},
};

// Not sorted by size: this is the order the list shows.
const OptionRow smsRomSizes[] = {
    {0, 262144, "256 Kbytes"},
    {1, 131072, "128 Kbytes"},
    {2, 1048576, "1024 Kbytes"},
    {3, 524288, "512 Kbytes"},
    {4, 32768, "32 Kbytes"},
    {5, 442368, "432 Kbytes"},
    {6, 65536, "64 Kbytes"},
    {7, 49152, "48 Kbytes"},
    {8, 819200, "800 Kbytes"},
    {9, 8192, "8 Kbytes"},
    {10, 16384, "16 Kbytes"},
    {-1, 0, "END"},
};

const OptionRow notUsedOptions[] = {
    {0, 0, "NOT USED"},
    {-1, 0, "END"},
};

int32_t largestOption(const OptionRow *table)
{
    int32_t largest = 0;
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row)
        largest = std::max(largest, table[row].optionValue);
    return largest;
}

bool hasOption(const OptionRow *table, int32_t value)
{
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row) {
        if (table[row].optionValue == value)
            return true;
    }
    return false;
}

int32_t smallestOptionAtLeast(const OptionRow *table, int32_t value)
{
    int32_t best = 0;
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row) {
        const int32_t option = table[row].optionValue;
        if (option >= value && (best == 0 || option < best))
            best = option;
    }
    return best;
}

const OptionRow *romSizeOptions(int console)
{
    return console == CONSOLE_SMS ? smsRomSizes : mdRomSizes;
}
