// Checking and decoding the 512-byte command sectors written to CMD.CMD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

constexpr size_t kCommandSectorSize = 512;
constexpr uint8_t kSectorMarker = 0x5A;          // 'Z'
constexpr uint16_t kBusWriteCommand = 0x0613;    // CMD_BUS_WRITE

// How the dumper took a sector. Only Ok sectors are carried out.
enum class SectorStatus {
    Ok,
    BadMarker,     // byte 0 is not 'Z'
    BadCrc,        // trailer is not the CRC-16/XMODEM of bytes 0..509
    Unknown,       // sound sector, but a command word the dumper does not know
    Dropped,       // sound sector lost on purpose (fault option)
    FailedWrite,   // arrived in a command-file write that was failed on purpose
};

// The word used for a status in the command record ("ok", "bad-crc", ...).
const char *statusName(SectorStatus status);
// Inverse of statusName; false for an unknown word.
bool statusFromName(const std::string &name, SectorStatus &status);

// Fields of a sector as they stand in its bytes, whatever its status.
struct DecodedSector {
    SectorStatus status = SectorStatus::Ok;
    uint16_t word = 0;         // bytes 1..2, little-endian
    uint32_t busAddress = 0;   // bytes 3..6, little-endian
    uint8_t count = 0;         // byte 7
    uint16_t value = 0;        // bytes 9..10, little-endian
};

// Reads the fields of `sector` (512 bytes) and checks marker, trailer and
// command word, in that order.
DecodedSector decodeSector(const uint8_t *sector);

// The fields alone, unchecked (status Ok): for a sector already checked.
DecodedSector sectorFields(const uint8_t *sector);

}  // namespace emu
