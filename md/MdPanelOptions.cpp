#include "md/MdPanelOptions.h"

// Values: the index of the row's mapper in mdMappers(). Homebrew on the
// 315-5779 (system type "SEGA SSF") uses its registers too.
const OptionRow mdMmcTypes[] = {
    {0, 0, "Normal"},
    {1, 1, "Super Street Fighter"},
    {2, 1, "Homebrew"},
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
