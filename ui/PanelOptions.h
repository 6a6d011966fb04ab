// The settings panel's lists that only the window has: MMC type, RAM type
// and RAM size of Mega Drive cartridges, the save RAM size of Master System
// cartridges, and the one row of a list that a console does not use.
#pragma once

#include <QString>

#include "core/OptionTables.h"

extern const OptionRow mdMmcTypes[];
extern const OptionRow mdRamTypes[];
extern const OptionRow mdRamSizes[];
// The Master System's save RAM: no header tells it, so the user does.
extern const OptionRow smsRamSizes[];
extern const OptionRow notUsedOptions[];

// The MMC TYPE row value of a mapper (CartridgeHardware::mapper) in the Mega
// Drive's list; -1 when the list has no row for it.
int32_t mdMmcTypeOf(const QString &mapper);
