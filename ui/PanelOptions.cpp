#include "ui/PanelOptions.h"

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
