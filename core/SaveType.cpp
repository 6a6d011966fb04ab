/*
 * Converts save types to and from their text keys and the I2C wirings they stand for. The kNames
 * table drives the list of types and both key lookups, so a new type needs a row there, and a new
 * EEPROM type also a case in both wiring conversions.
 */
#include "core/SaveType.h"

#include <cstring>

namespace {
struct SaveTypeName {
    SaveType type;
    const char *key;
};
constexpr SaveTypeName kNames[] = {
    {SaveType::Auto, "auto"},
    {SaveType::Sram, "sram"},
    {SaveType::EepromSega, "eeprom-sega"},
    {SaveType::EepromAcclaim, "eeprom-acclaim"},
    {SaveType::EepromEa, "eeprom-ea"},
    {SaveType::EepromCodemasters, "eeprom-codemasters"},
};
}   // namespace

std::vector<SaveType> allSaveTypes()
{
    std::vector<SaveType> types;
    for (const SaveTypeName &name : kNames)
        types.push_back(name.type);
    return types;
}

// Auto and Sram give an empty result, as neither names an EEPROM wiring.
std::optional<I2cWiring> eepromWiringOf(SaveType type)
{
    switch (type) {
    case SaveType::EepromSega: return I2cWiring::Sega;
    case SaveType::EepromAcclaim: return I2cWiring::Acclaim;
    case SaveType::EepromEa: return I2cWiring::Ea;
    case SaveType::EepromCodemasters: return I2cWiring::Codemasters;
    case SaveType::Auto:
    case SaveType::Sram: break;
    }
    return std::nullopt;
}

SaveType saveTypeOfWiring(I2cWiring wiring)
{
    switch (wiring) {
    case I2cWiring::Sega: return SaveType::EepromSega;
    case I2cWiring::Acclaim: return SaveType::EepromAcclaim;
    case I2cWiring::Ea: return SaveType::EepromEa;
    case I2cWiring::Codemasters: return SaveType::EepromCodemasters;
    }
    return SaveType::Auto;
}

// A type without a row in the table would come back as auto, and so not survive a round trip
// through saveTypeOfKey.
const char *saveTypeKey(SaveType type)
{
    for (const SaveTypeName &name : kNames) {
        if (name.type == type)
            return name.key;
    }
    return "auto";
}

// The match is exact and case-sensitive: sram is found, SRAM gives an empty result. So does a null
// key, which is tested before strcmp could read it.
std::optional<SaveType> saveTypeOfKey(const char *key)
{
    for (const SaveTypeName &name : kNames) {
        if (key && std::strcmp(name.key, key) == 0)
            return name.type;
    }
    return std::nullopt;
}

const char *wiringName(I2cWiring wiring)
{
    switch (wiring) {
    case I2cWiring::Sega: return "Sega";
    case I2cWiring::Acclaim: return "Acclaim";
    case I2cWiring::Ea: return "EA";
    case I2cWiring::Codemasters: return "Codemasters";
    }
    return "";
}
