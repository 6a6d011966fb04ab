// The settings panel's lists for Master System cartridges: MMC type (each
// row's value is the index of its mapper in the profile's mappers) and the
// save RAM's size, which no header tells, so the user does; and what an
// identified cartridge's hardware selects in them.
#pragma once

#include "core/OptionTables.h"
#include "core/SaveType.h"

struct CartridgeHardware;

extern const OptionRow smsMmcTypes[];
extern const OptionRow smsRamSizes[];

// An identified cartridge's battery-backed RAM: its size, where the list says.
SaveChoice smsSaveOf(const CartridgeHardware &hardware);
