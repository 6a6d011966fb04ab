// The settings panel's lists that only the window has: MMC type, RAM type
// and RAM size of Mega Drive cartridges, the save RAM size of Master System
// cartridges, and the one row of a list that a console does not use.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow mdMmcTypes[];
extern const OptionRow mdRamTypes[];
extern const OptionRow mdRamSizes[];
// The Master System's save RAM: no header tells it, so the user does.
extern const OptionRow smsRamSizes[];
extern const OptionRow notUsedOptions[];
