// A Mega Drive cartridge's serial EEPROM and how it is wired to the bus: the
// bits of the bus words that drive its clock (SCL) and data line (SDA), and
// the bit of the byte where reads see the data line. Four wirings are known
// (public hardware documentation):
//
//   wiring       SDA written            SCL written            SDA read
//   sega         bit 0 of 0x200001      bit 1 of 0x200001      bit 0 of 0x200001
//   acclaim      bit 0 of 0x200001      bit 0 of 0x200000      bit 0 of 0x200001
//   ea           bit 7 of 0x200001      bit 6 of 0x200001      bit 7 of 0x200001
//   codemasters  bit 0 of 0x300000      bit 1 of 0x300000      bit 7 of 0x380001
//
// A bus write carries a whole word (the even byte in bits 8-15): a write to
// a word that holds a line sets that line from its bit. Reads of the byte
// where SDA shows see it in that bit; the byte's other bits are what the
// window shows there anyway (the ROM, its mirror or open bus).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/I2cEeprom.h"

namespace emu {

enum class EepromWiring { None, Sega, Acclaim, Ea, Codemasters };

struct EepromLines {
    uint32_t sdaWord = 0;   // even byte address of the word written
    int sdaBit = 0;         // bit of that word
    uint32_t sclWord = 0;
    int sclBit = 0;
    uint32_t sdaInByte = 0; // byte address read
    int sdaInBit = 0;       // bit of that byte
};

EepromLines eepromLinesOf(EepromWiring wiring);
// "sega", "acclaim", "ea", "codemasters"; false for any other name.
bool parseEepromWiring(const std::string &name, EepromWiring &wiring);

class CartridgeEeprom {
public:
    CartridgeEeprom() = default;   // a cartridge without one
    CartridgeEeprom(EepromWiring wiring, I2cEeprom chip);

    bool present() const { return chip_ != nullptr; }
    const I2cEeprom *chip() const { return chip_.get(); }
    const EepromLines &lines() const { return lines_; }

    // A bus write of `value` at the word of even byte address `wordAddress`.
    void busWrite(uint64_t wordAddress, uint16_t value,
                  I2cEeprom::Clock::time_point now = I2cEeprom::Clock::now());
    // `byte`, the window's byte at `address`, as the cartridge shows it with
    // the EEPROM: where SDA shows, its bit is the data line's level.
    uint8_t shown(uint64_t address, uint8_t byte) const;

private:
    EepromLines lines_;
    std::unique_ptr<I2cEeprom> chip_;
    bool scl_ = true;
    bool sda_ = true;
};

}  // namespace emu
