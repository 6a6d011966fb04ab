// The settings panel's lists of a Mega Drive cartridge's hardware besides
// its ROM size: its mapper and where it keeps its save.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow mdMmcTypes[];
// Values are SaveType: Auto, SRAM, or a serial EEPROM's wiring.
extern const OptionRow mdRamTypes[];
// Bytes; 0 leaves the size to the cartridge (its header or the table).
extern const OptionRow mdRamSizes[];
