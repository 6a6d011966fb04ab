// The settings panel's list of a Master System cartridge's save RAM sizes:
// no header tells it, so the user does.
#pragma once

#include "core/OptionTables.h"
#include "core/SaveType.h"

extern const OptionRow smsRamSizes[];

struct CartridgeHardware;

// An identified cartridge's battery-backed RAM: its size, where the list says.
SaveChoice smsSaveOf(const CartridgeHardware &hardware);
