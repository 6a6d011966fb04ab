/*
 * Carries the master's bus writes as sectors and its data line reads as aligned blocks.
 */
#include "core/I2cDumperPort.h"

#include <vector>

#include "device/DeviceLink.h"

bool I2cDumperPort::write(const I2cBusWrite *writes, size_t count)
{
    std::vector<uint32_t> addresses(count);
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        addresses[i] = writes[i].wordAddress;
        values[i] = writes[i].value;
    }
    // An empty batch succeeds without touching the device; a short write counts as failure.
    return count == 0 || writeBusWords(addresses.data(), values.data(), count) == int(count * kSectorSize);
}

bool I2cDumperPort::read(uint32_t byteAddress, uint8_t *value)
{
    if (!block_.valid())
        block_ = AlignedBuffer(kAlignUnit);
    // Rounds down to the block's start: 0x200001 reads from 0x200000 and takes byte 1.
    const uint32_t from = byteAddress / kAlignUnit * kAlignUnit;
    if (!block_.valid() || readDumpFile(from, block_.data(), kAlignUnit) != int(kAlignUnit))
        return false;
    *value = block_.data()[byteAddress - from];
    return true;
}
