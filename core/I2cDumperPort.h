// The I2C master's port on the dumper (Mega Drive): bus writes as
// CMD_BUS_WRITE sectors, all gathered ones in one write of CMD.CMD, and the
// data line read as one 1 KiB read of DUMP.ROM around the byte where it
// shows. Plain C++ over the device link.
#pragma once

#include "core/I2cPort.h"
#include "device/AlignedBuffer.h"

class I2cDumperPort : public I2cPort {
public:
    bool write(const I2cBusWrite *writes, size_t count) override;
    bool read(uint32_t byteAddress, uint8_t *value) override;

private:
    AlignedBuffer block_;
};
