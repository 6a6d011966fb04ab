// The one row of a panel list that a console does not use.
#pragma once

#include <QString>

#include "core/OptionTables.h"

extern const OptionRow notUsedOptions[];

// The MMC TYPE row value of a mapper (CartridgeHardware::mapper) in the Mega
// Drive's list; -1 when the list has no row for it.
int32_t mdMmcTypeOf(const QString &mapper);
