/*
 * Defines the placeholder option table, ended by row index -1.
 */
#include "ui/PanelOptions.h"

const OptionRow notUsedOptions[] = {
    {0, 0, "NOT USED"},
    {-1, 0, "END"},
};
