// The one row of a panel list that a console does not use.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow notUsedOptions[];
