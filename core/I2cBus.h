// How a Mega Drive cartridge wires its serial EEPROM (24Cxx, I2C) to the
// cartridge bus: which bit of which bus word the game writes to drive the
// clock (SCL) and the data line (SDA), and which bit of which byte it reads
// to see the data line. Four wirings are known; they differ only in these
// addresses and bits, so they are data here. Plain C++.
#pragma once

#include <cstdint>

enum class I2cWiring { Sega, Acclaim, Ea, Codemasters };

// A line the master drives: a bit of the 16-bit word written at an even byte
// address (the dumper's bus write). Bits 8-15 are the even byte, bits 0-7
// the odd byte after it.
struct I2cOutLine {
    uint32_t wordAddress = 0;
    int bit = 0;
};

// The line the master reads: a bit of the byte at a byte address.
struct I2cInLine {
    uint32_t byteAddress = 0;
    int bit = 0;
};

struct I2cBus {
    I2cOutLine sdaOut;
    I2cOutLine sclOut;
    I2cInLine sdaIn;
};

// The known wirings (public hardware documentation):
//   Sega         SDA bit 0 and SCL bit 1 of 0x200001, SDA read at bit 0 of 0x200001
//   Acclaim      SDA bit 0 of 0x200001, SCL bit 0 of 0x200000, SDA read at bit 0 of 0x200001
//   EA           SDA bit 7 and SCL bit 6 of 0x200001, SDA read at bit 7 of 0x200001
//   Codemasters  SDA bit 0 and SCL bit 1 of 0x300000, SDA read at bit 7 of 0x380001
constexpr I2cBus i2cBusOf(I2cWiring wiring)
{
    switch (wiring) {
    case I2cWiring::Sega: return {{0x200000, 0}, {0x200000, 1}, {0x200001, 0}};
    case I2cWiring::Acclaim: return {{0x200000, 0}, {0x200000, 8}, {0x200001, 0}};
    case I2cWiring::Ea: return {{0x200000, 7}, {0x200000, 6}, {0x200001, 7}};
    case I2cWiring::Codemasters: return {{0x300000, 8}, {0x300000, 9}, {0x380001, 7}};
    }
    return {};
}
