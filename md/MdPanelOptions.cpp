/*
 * Holds the rows offered for mapper, save type and save size, and turns an identified cartridge's
 * hardware into a choice of save type and size. The header declares the lists without a length, so
 * a row of index -1 closes each one.
 */
#include "md/MdPanelOptions.h"

#include "core/CartridgeHardware.h"
#include "md/MdEepromCartridges.h"

// Values: the index of the row's mapper in mdMappers(). Homebrew on the
// 315-5779 (system type "SEGA SSF") uses its registers too.
const OptionRow mdMmcTypes[] = {
    {0, 0, "Normal"},
    {1, 1, "Super Street Fighter"},
    {2, 1, "Homebrew"},
    {-1, 0, "END"},
};

const OptionRow mdRamTypes[] = {
    {0, int32_t(SaveType::Auto), "Auto"},
    {1, int32_t(SaveType::Sram), "SRAM"},
    {2, int32_t(SaveType::EepromSega), "EEPROM (Sega wiring)"},
    {3, int32_t(SaveType::EepromAcclaim), "EEPROM (Acclaim wiring)"},
    {4, int32_t(SaveType::EepromEa), "EEPROM (EA wiring)"},
    {5, int32_t(SaveType::EepromCodemasters), "EEPROM (Codemasters wiring)"},
    {-1, 0, "END"},
};

const OptionRow mdRamSizes[] = {
    {0, 0, "Auto"},
    {1, 128, "128 B"},
    {2, 256, "256 B"},
    {3, 1024, "1 K"},
    {4, 2048, "2 K"},
    {5, 8192, "8 K"},
    {6, 16384, "16 K"},
    {7, 32768, "32 K"},
    {8, 65536, "64 K"},
    {-1, 0, "END"},
};

SaveChoice mdSaveOf(const CartridgeHardware &hardware)
{
    // The board is asked before saveType because its name gives wiring and size together:
    // "rom_nbajamte" yields Acclaim's wiring and 256 bytes, whatever saveType and saveSize say.
    if (const std::optional<EepromPlace> eeprom = eepromOfBoard(hardware.slot.toStdString()))
        return {saveTypeOfWiring(eeprom->wiring), eeprom->bytes};
    switch (hardware.saveType) {
    case CartridgeHardware::SaveType::Sram:
    case CartridgeHardware::SaveType::Fram: return {SaveType::Sram, hardware.saveSize};
    case CartridgeHardware::SaveType::Eeprom:   // a board no table places: the user chooses
    case CartridgeHardware::SaveType::None: break;
    }
    return {};
}
