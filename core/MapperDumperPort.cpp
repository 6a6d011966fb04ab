/*
 * Turns each request into at most one device-link call, and succeeds only when the returned count
 * covers all of it.
 */
#include "core/MapperDumperPort.h"

#include <vector>

#include "device/DeviceLink.h"

bool MapperDumperPort::readWindow(uint32_t offset, uint8_t *into, uint32_t length)
{
    return readDumpFile(offset, into, length) >= int(length);
}

bool MapperDumperPort::readLane(uint32_t address, uint8_t *into, uint32_t length)
{
    return readByteLane(address, into, length) == int(length);
}

bool MapperDumperPort::write(const BusWrite *writes, size_t count)
{
    if (count == 0)
        return true;
    std::vector<uint32_t> addresses(count);
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        addresses[i] = writes[i].busAddress;
        values[i] = writes[i].value;
    }
    // The result is compared in bytes, one sector per write: three writes succeed only at 3 *
    // kSectorSize.
    return writeBusWords(addresses.data(), values.data(), count) == int(count * kSectorSize);
}
