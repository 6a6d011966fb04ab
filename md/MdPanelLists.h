// The settings panel's lists of a Mega Drive cartridge's hardware besides
// its ROM size: its mapper and where it keeps its save.
#pragma once

#include <QString>

#include "core/OptionTables.h"
#include "core/SaveType.h"

extern const OptionRow mdMmcTypes[];
// Values are SaveType: Auto, SRAM, or a serial EEPROM's wiring.
extern const OptionRow mdRamTypes[];
// Bytes; 0 leaves the size to the cartridge (its header or the table).
extern const OptionRow mdRamSizes[];

struct CartridgeHardware;

// The MMC TYPE row value of a mapper (CartridgeHardware::mapper); -1 when
// the list has no row for it.
int32_t mdMmcTypeOf(const QString &mapper);
// What an identified cartridge keeps its save in: SRAM (or FRAM, which the
// bus reads and writes alike) of the list's size, or a serial EEPROM whose
// wiring and size its board tells.
SaveChoice mdSaveOf(const CartridgeHardware &hardware);
