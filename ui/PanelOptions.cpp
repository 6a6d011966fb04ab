#include "ui/PanelOptions.h"

const OptionRow mdMmcTypes[] = {
    {0, 0, "Normal"},
    {1, 1, "Supter Street Fighter"},
    {2, 2, "Homebrew"},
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

const OptionRow smsRamSizes[] = {
    {0, 8192, "8 K"},
    {1, 16384, "16 K"},
    {2, 32768, "32 K"},
    {-1, 0, "END"},
};

const OptionRow notUsedOptions[] = {
    {0, 0, "NOT USED"},
    {-1, 0, "END"},
};

int32_t mdMmcTypeOf(const QString &mapper)
{
    if (mapper == QLatin1String("none"))
        return 0;
    if (mapper == QLatin1String("ssf2"))
        return 1;
    return -1;
}
