// What a cartridge keeps its save in, as the user may name it: the panel's
// RAM TYPE and the command line's --save-type. Auto leaves it to the
// cartridge (its header, the table of EEPROM cartridges). A console's
// profile lists the types its cartridges can have. Plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/I2cBus.h"

enum class SaveType : int32_t {
    Auto = 0,
    Sram = 1,
    EepromSega = 2,
    EepromAcclaim = 3,
    EepromEa = 4,
    EepromCodemasters = 5,
};

// The serial EEPROM's wiring a save type names; none for Auto and SRAM.
std::optional<I2cWiring> eepromWiringOf(SaveType type);
// Every save type, Auto first.
std::vector<SaveType> allSaveTypes();
// The command line's name ("auto", "sram", "eeprom-sega", ...) and back.
const char *saveTypeKey(SaveType type);
std::optional<SaveType> saveTypeOfKey(const char *key);
// How the log and the panel name a wiring: "Sega", "Acclaim", "EA", "Codemasters".
const char *wiringName(I2cWiring wiring);

// Where a cartridge's serial EEPROM is and how large it is.
struct EepromPlace {
    I2cWiring wiring = I2cWiring::Sega;
    uint32_t bytes = 0;
};

// What a cartridge is known to keep its save in: a type (Auto where the
// console has no types to choose from) and its size in bytes (0: unknown).
struct SaveChoice {
    SaveType type = SaveType::Auto;
    uint32_t bytes = 0;
};

// The save type of an EEPROM's wiring.
SaveType saveTypeOfWiring(I2cWiring wiring);
