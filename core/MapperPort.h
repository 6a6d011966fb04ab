// What a mapper reaches the cartridge through: the dumper's window and its
// bus writes, or a model in tests. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

// One bus write: the 16-bit `value` at the byte address `busAddress` of the
// dumper's 16-bit data path. A Mega Drive word at the even byte address X is
// bus address X; a Master System cartridge address A is bus address 2A.
struct BusWrite {
    uint32_t busAddress = 0;
    uint16_t value = 0;
};

class MapperPort {
public:
    virtual ~MapperPort() = default;
    // `length` bytes of the cartridge window from `offset` (a Mega Drive
    // cartridge's byte address); false unless all of them came.
    virtual bool readWindow(uint32_t offset, uint8_t *into, uint32_t length) = 0;
    // `length` bytes of an 8-bit cartridge from cartridge address `address`
    // (its byte lane); false unless all of them came.
    virtual bool readLane(uint32_t address, uint8_t *into, uint32_t length) = 0;
    // Carries out `count` bus writes in their order; on the dumper one
    // command sector each, all in one write of the command file. False when
    // they could not be sent.
    virtual bool write(const BusWrite *writes, size_t count) = 0;
};
