/*
 * Connects a serial EEPROM chip to the cartridge bus. The wiring becomes a set of word addresses
 * and bit numbers once, at construction. Bus writes use these to update two remembered line levels
 * and hand both to the chip, and reads lay the chip's data level over one bit of a byte. Without a
 * chip, writes do nothing and bytes pass through unchanged.
 */
#include "emulator/CartridgeEeprom.h"

#include <utility>

namespace emu {

EepromLines eepromLinesOf(EepromWiring wiring)
{
    switch (wiring) {
    case EepromWiring::Sega: return {0x200000, 0, 0x200000, 1, 0x200001, 0};
    case EepromWiring::Acclaim: return {0x200000, 0, 0x200000, 8, 0x200001, 0};
    case EepromWiring::Ea: return {0x200000, 7, 0x200000, 6, 0x200001, 7};
    case EepromWiring::Codemasters: return {0x300000, 8, 0x300000, 9, 0x380001, 7};
    case EepromWiring::None: break;
    }
    return {};
}

bool parseEepromWiring(const std::string &name, EepromWiring &wiring)
{
    struct Named {
        const char *name;
        EepromWiring wiring;
    };
    static const Named kNames[] = {{"sega", EepromWiring::Sega},
                                   {"acclaim", EepromWiring::Acclaim},
                                   {"ea", EepromWiring::Ea},
                                   {"codemasters", EepromWiring::Codemasters}};
    for (const Named &named : kNames) {
        if (name == named.name) {
            wiring = named.wiring;
            return true;
        }
    }
    return false;
}

CartridgeEeprom::CartridgeEeprom(EepromWiring wiring, I2cEeprom chip)
    : lines_(eepromLinesOf(wiring)), chip_(std::make_unique<I2cEeprom>(std::move(chip)))
{
}

void CartridgeEeprom::busWrite(uint64_t wordAddress, uint16_t value, I2cEeprom::Clock::time_point now)
{
    if (!chip_)
        return;
    const bool scl = wordAddress == lines_.sclWord;
    const bool sda = wordAddress == lines_.sdaWord;
    if (!scl && !sda)
        return;
    // One word may hold both lines, so both levels are settled before the chip sees either. With
    // the ea wiring, 0x0040 written to 0x200000 raises SCL and lowers SDA in a single step.
    if (scl)
        scl_ = ((value >> lines_.sclBit) & 1) != 0;
    if (sda)
        sda_ = ((value >> lines_.sdaBit) & 1) != 0;
    // A line that this word does not hold goes to the chip at its last level.
    chip_->drive(scl_, sda_, now);
}

uint8_t CartridgeEeprom::shown(uint64_t address, uint8_t byte) const
{
    if (!chip_ || address != lines_.sdaInByte)
        return byte;
    const uint8_t bit = static_cast<uint8_t>(1u << lines_.sdaInBit);
    return chip_->sda() ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

}  // namespace emu
