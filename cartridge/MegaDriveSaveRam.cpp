/*
 * Decodes the header's extra memory field and counts the bytes its range holds. Parsing stores the
 * addresses unchecked; bytes() judges them when it is asked.
 */
#include "cartridge/MegaDriveSaveRam.h"

#include "cartridge/ByteOrder.h"

namespace {
constexpr size_t kFieldEnd = 0x1BC;
constexpr uint32_t kAddressSpace = 0x400000;   // the cartridge's part of the bus
}   // namespace

uint32_t MegaDriveSaveRam::bytes() const
{
    // Turning a backwards range away first keeps the unsigned subtractions below from wrapping.
    if (last < first || last >= kAddressSpace)
        return 0;
    // On one lane, 0x200001 to 0x203FFF gives 0x3FFE / 2 + 1 = 0x2000 bytes.
    if (lanes == Lanes::Both)
        return last - first + 1;
    // One lane: every other byte from the first to the last.
    return (last - first) / 2 + 1;
}

std::optional<MegaDriveSaveRam> parseMegaDriveSaveRam(const uint8_t *rom, size_t length)
{
    if (!rom || length < kFieldEnd || rom[0x1B0] != 'R' || rom[0x1B1] != 'A')
        return std::nullopt;
    MegaDriveSaveRam field;
    field.type = rom[0x1B2];
    // 0xF8 gives 3, the odd lanes; 0xE8 gives 1, an EEPROM, for which lanes keeps its default.
    switch ((field.type >> 3) & 0x3) {
    case 0x3:
        field.lanes = MegaDriveSaveRam::Lanes::Odd;
        break;
    case 0x2:
        field.lanes = MegaDriveSaveRam::Lanes::Even;
        break;
    case 0x0:
        field.lanes = MegaDriveSaveRam::Lanes::Both;
        break;
    default:
        field.kind = MegaDriveSaveRam::Kind::Eeprom;
        break;
    }
    field.first = bigEndian32(rom + 0x1B4);
    field.last = bigEndian32(rom + 0x1B8);
    return field;
}
