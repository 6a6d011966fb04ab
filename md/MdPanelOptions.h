// The settings panel's lists for Mega Drive cartridges besides the ROM
// size: MMC type (each row's value is the index of its mapper in the
// profile's mappers), save type and save size; and what an identified
// cartridge's hardware selects in them.
#pragma once

#include "core/OptionTables.h"
#include "core/SaveType.h"

struct CartridgeHardware;

extern const OptionRow mdMmcTypes[];
// Values are SaveType: Auto, SRAM, or a serial EEPROM's wiring.
extern const OptionRow mdRamTypes[];
// Bytes; 0 leaves the size to the cartridge (its header or the table).
extern const OptionRow mdRamSizes[];

// What an identified cartridge keeps its save in: SRAM (or FRAM, which the
// bus reads and writes alike) of the list's size, or a serial EEPROM whose
// wiring and size its board tells.
SaveChoice mdSaveOf(const CartridgeHardware &hardware);
