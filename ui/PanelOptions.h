// The settings panel's lists that only the window shows: MMC type, RAM type
// and RAM size of Mega Drive cartridges, and the one row of a list that a
// console does not use.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow mdMmcTypes[];
extern const OptionRow mdRamTypes[];
extern const OptionRow mdRamSizes[];
extern const OptionRow notUsedOptions[];
