/*
 * Holds the panel's mapper and save RAM rows, and turns identified hardware into a save choice.
 */
#include "sms/SmsPanelOptions.h"

#include "core/CartridgeHardware.h"

// Values: the index of the row's mapper in smsMappers().
const OptionRow smsMmcTypes[] = {
    {0, 0, "Sega"},
    {1, 1, "Codemasters"},
    {-1, 0, "END"},
};

const OptionRow smsRamSizes[] = {
    {0, 8192, "8 K"},
    {1, 16384, "16 K"},
    {2, 32768, "32 K"},
    {-1, 0, "END"},
};

SaveChoice smsSaveOf(const CartridgeHardware &hardware)
{
    // FRAM counts like SRAM; with another save type the size becomes 0.
    const bool ram = hardware.saveType == CartridgeHardware::SaveType::Sram ||
                     hardware.saveType == CartridgeHardware::SaveType::Fram;
    return {SaveType::Auto, ram ? hardware.saveSize : 0};
}
