// Command sectors: sealing with marker and CRC-16 trailer, and the one command the client sends.
#include "device/DeviceLink.h"

#include "device/platform/Platform.h"

#include <array>
#include <climits>
#include <vector>

namespace {

constexpr uint8_t kMarker = 'Z';
constexpr uint32_t kTrailerOffset = kSectorSize - 2;

void putLe16(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putLe32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

int sendCommandSectors(uint8_t *buffer, uint32_t length)
{
    // A partial sector would be sealed past the caller's buffer.
    if (!buffer || length == 0 || length % kSectorSize != 0)
        return 0;
    for (uint32_t s = 0; s < length; s += kSectorSize) {
        uint8_t *sector = buffer + s;
        sector[0] = kMarker;
        const uint16_t crc = calcCrc16(sector, kTrailerOffset);
        sector[kTrailerOffset] = static_cast<uint8_t>(crc >> 8);
        sector[kTrailerOffset + 1] = static_cast<uint8_t>(crc);
    }
    const std::string &drive = CurrentDevice.driveLetter;
    if (drive.empty() || length > static_cast<uint32_t>(INT_MAX))
        return 0;
    // The dumper always has its command file: the write opens it as it is,
    // with no look at the identity file first (each look is a round trip to
    // the device). Where it is missing, the folder may no longer be the
    // dumper (after a lazy unmount, the bare mount folder on the host's
    // disk): it is created only beside the identity file. A write that failed
    // on a command file that is there is not sent again.
    const std::string path = deviceFilePath(drive, kCommandFileName);
    long long written = platform::writeFileSynced(path.c_str(), buffer, length, false);
    if (written < 0 && !platform::isRegularFile(path.c_str()) &&
        platform::isRegularFile(deviceFilePath(drive, kDriverFileName).c_str()))
        written = platform::writeFileSynced(path.c_str(), buffer, length, true);
    return written < 0 ? 0 : static_cast<int>(written);
}

int writeByteLane(uint32_t address, int value)
{
    std::array<uint8_t, kSectorSize> sector{};
    putLe16(&sector[1], CMD_BUS_WRITE);
    putLe32(&sector[3], 2 * address);   // the cartridge sits on one lane of the 16-bit bus
    sector[7] = 1;                      // count
    putLe16(&sector[9], static_cast<uint16_t>(value & 0xFFFF));
    return sendCommandSectors(sector.data(), kSectorSize);
}

namespace {

void putBusWord(uint8_t *sector, uint32_t byteAddress, uint16_t value)
{
    putLe16(&sector[1], CMD_BUS_WRITE);
    putLe32(&sector[3], byteAddress & ~1u);   // a word address, twice over
    sector[7] = 1;                            // count
    putLe16(&sector[9], value);
}

} // namespace

int writeBusWord(uint32_t byteAddress, uint16_t value)
{
    std::array<uint8_t, kSectorSize> sector{};
    putBusWord(sector.data(), byteAddress, value);
    return sendCommandSectors(sector.data(), kSectorSize);
}

int writeBusWords(const uint32_t *byteAddresses, const uint16_t *values, size_t count)
{
    if (count == 0 || count > INT_MAX / kSectorSize)
        return 0;
    std::vector<uint8_t> sectors(count * kSectorSize, 0);
    for (size_t i = 0; i < count; ++i)
        putBusWord(sectors.data() + i * kSectorSize, byteAddresses[i], values[i]);
    return sendCommandSectors(sectors.data(), static_cast<uint32_t>(sectors.size()));
}
