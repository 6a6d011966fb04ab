// The Mega Drive cartridges known to keep their save in a serial EEPROM,
// by the serial in their header: which wiring and how large. Compiled from
// public hardware documentation and the software list's hardware entries;
// a cartridge that is not here is placed by the user.
#pragma once

#include <optional>
#include <string>

#include "core/SaveType.h"

// The EEPROM of a board as the software lists name it ("rom_nbajamte");
// none for a board without one, or one whose EEPROM is not on I2C.
std::optional<EepromPlace> eepromOfBoard(const std::string &slot);

// The EEPROM of the cartridge whose header serial field (0x180, as stored)
// holds one of the table's product codes as a whole word; none otherwise.
std::optional<EepromPlace> knownEepromCartridge(const std::string &serialField);
