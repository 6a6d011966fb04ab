// The settings panel's list of a Master System cartridge's save RAM sizes:
// no header tells it, so the user does.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow smsRamSizes[];
