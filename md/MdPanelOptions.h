// The settings panel's lists for Mega Drive cartridges: MMC type (each
// row's value is the index of its mapper in the profile's mappers), save RAM
// type and size.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow mdMmcTypes[];
extern const OptionRow mdRamTypes[];
extern const OptionRow mdRamSizes[];
