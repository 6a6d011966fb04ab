// A mapper's port on the dumper: the cartridge window (DUMP.ROM) and bus
// writes as CMD_BUS_WRITE sectors. Plain C++ over the device link.
#pragma once

#include "core/MapperPort.h"

class MapperDumperPort : public MapperPort {
public:
    bool readWindow(uint32_t offset, uint8_t *into, uint32_t length) override;
    bool readLane(uint32_t address, uint8_t *into, uint32_t length) override;
    bool write(const BusWrite *writes, size_t count) override;
};
