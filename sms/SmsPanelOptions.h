// The settings panel's lists for Master System cartridges: MMC type (each
// row's value is the index of its mapper in the profile's mappers) and the
// save RAM's size, which no header tells, so the user does.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow smsMmcTypes[];
extern const OptionRow smsRamSizes[];
