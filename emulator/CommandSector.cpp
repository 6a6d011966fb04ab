/*
 * Decodes a command sector and maps its status to and from a word. sectorFields picks the fields
 * from fixed positions unchecked; decodeSector starts from them and then sets the status, so even
 * a rejected sector carries its fields. Dropped and FailedWrite never come out of decodeSector.
 */
#include "emulator/CommandSector.h"

#include "emulator/EmuCrc.h"

namespace emu {
namespace {

struct StatusName {
    SectorStatus status;
    const char *name;
};

// Both lookups walk this table, so a new status needs a row here; without one statusName gives
// "?", which statusFromName refuses.
constexpr StatusName kStatusNames[] = {
    {SectorStatus::Ok, "ok"},
    {SectorStatus::BadMarker, "bad-marker"},
    {SectorStatus::BadCrc, "bad-crc"},
    {SectorStatus::Unknown, "unknown"},
    {SectorStatus::Dropped, "dropped"},
    {SectorStatus::FailedWrite, "failed-write"},
};

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

const char *statusName(SectorStatus status)
{
    for (const StatusName &entry : kStatusNames) {
        if (entry.status == status)
            return entry.name;
    }
    return "?";
}

bool statusFromName(const std::string &name, SectorStatus &status)
{
    for (const StatusName &entry : kStatusNames) {
        if (name == entry.name) {
            status = entry.status;
            return true;
        }
    }
    return false;
}

DecodedSector sectorFields(const uint8_t *sector)
{
    DecodedSector fields;
    // These fields start at odd offsets, so they are assembled byte by byte: 13 06 gives 0x0613
    // whatever the host's byte order.
    fields.word = le16(sector + 1);
    fields.busAddress = le32(sector + 3);
    fields.count = sector[7];
    fields.value = le16(sector + 9);
    return fields;
}

DecodedSector decodeSector(const uint8_t *sector)
{
    DecodedSector decoded = sectorFields(sector);
    // The trailer stands high byte first, unlike the fields.
    const uint16_t trailer = static_cast<uint16_t>((sector[510] << 8) | sector[511]);
    if (sector[0] != kSectorMarker)
        decoded.status = SectorStatus::BadMarker;
    else if (crc16Xmodem(sector, 510) != trailer)
        decoded.status = SectorStatus::BadCrc;
    else if (decoded.word != kBusWriteCommand)
        decoded.status = SectorStatus::Unknown;
    else
        decoded.status = SectorStatus::Ok;
    return decoded;
}

}  // namespace emu
