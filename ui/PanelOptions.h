// The one row of a settings panel's list that a console does not use.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow notUsedOptions[];
