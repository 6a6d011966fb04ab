// What the I2C master drives a cartridge's serial EEPROM through: the
// dumper's bus writes and its window's reads, or a model in tests. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

// One bus write: the 16-bit `value` at the even byte address `wordAddress`.
struct I2cBusWrite {
    uint32_t wordAddress = 0;
    uint16_t value = 0;
};

class I2cPort {
public:
    virtual ~I2cPort() = default;
    // Carries out `count` bus writes in their order (on the dumper, one
    // CMD_BUS_WRITE sector each, all in one write of the command file).
    // False when they could not be sent.
    virtual bool write(const I2cBusWrite *writes, size_t count) = 0;
    // The byte the cartridge shows at `byteAddress` now, after every write
    // sent before. False when it could not be read.
    virtual bool read(uint32_t byteAddress, uint8_t *value) = 0;
};
