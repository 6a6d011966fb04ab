// "Read SRAM" and "Write SRAM" for the Mega Drive.
#include <algorithm>

#include "cartridge/MegaDriveHeader.h"
#include "core/ConsoleProfile.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdProfile.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kHeaderBytes = 1024;            // the header and its fields lie in the first KiB
constexpr uint32_t kOverlayFrom = 2 * 1024 * 1024;  // ROMs larger than this share addresses with the RAM
constexpr uint32_t kMapRegister = 0xA130F0;         // bit 0 of 0xA130F1: the RAM over the ROM
constexpr uint32_t kDefaultFirst = 0x200001;        // where RAM sits when the header names none
}   // namespace

const ConsoleProfile &mdThreadSaveRam::profile() const
{
    return megaDriveProfile();
}

SaveRamWorker::Layout mdThreadSaveRam::findRam(uint32_t askedBytes)
{
    AlignedBuffer header(kHeaderBytes);
    if (!header.valid() || readDumpFile(0, header.data(), kHeaderBytes) < int(kHeaderBytes))
        return {0, tr("The cartridge's header could not be read.")};
    const std::optional<MegaDriveSaveRam> field = parseMegaDriveSaveRam(header.data(), kHeaderBytes);
    if (field && field->kind == MegaDriveSaveRam::Kind::Eeprom)
        return {0, tr("This cartridge keeps its save in a serial EEPROM, which this dumper cannot read yet.")};
    if (field) {
        ram_ = *field;
    } else if (askedBytes > 0 && job == Job::Read) {
        // The user names a size: RAM on the odd bytes where it usually is.
        ram_ = MegaDriveSaveRam{};
        ram_.first = kDefaultFirst;
        ram_.last = kDefaultFirst + 2 * (askedBytes - 1);
    } else {
        return {0, tr("This cartridge's header declares no save RAM.")};
    }
    // A lane's RAM starts on its own lane; RAM on both lanes in whole words.
    const uint32_t bytes = ram_.bytes();
    const bool aligned = ram_.lanes == MegaDriveSaveRam::Lanes::Odd    ? ram_.first % 2 == 1
                         : ram_.lanes == MegaDriveSaveRam::Lanes::Even ? ram_.first % 2 == 0
                                                                       : ram_.first % 2 == 0 && bytes % 2 == 0;
    if (bytes == 0 || bytes > kMaxRamBytes || !aligned)
        return {0, tr("This cartridge's header declares save RAM at 0x%1-0x%2, which this client cannot read.")
                       .arg(ram_.first, 0, 16)
                       .arg(ram_.last, 0, 16)};
    const std::optional<MegaDriveHeader> rom = parseMegaDriveHeader(header.data(), kHeaderBytes);
    overlay_ = rom && rom->romEnd >= kOverlayFrom && rom->romEnd != 0xFFFFFFFF;
    return {bytes, QString()};
}

bool mdThreadSaveRam::readRomStart(uint8_t *into, uint32_t bytes)
{
    // The RAM never overlays the start of the ROM.
    return readDumpFile(0, into, bytes) == int(bytes);
}

bool mdThreadSaveRam::mapRam()
{
    return !overlay_ || writeBusWord(kMapRegister, 1) != 0;
}

bool mdThreadSaveRam::unmapRam()
{
    return !overlay_ || writeBusWord(kMapRegister, 0) != 0;
}

bool mdThreadSaveRam::readRam(uint8_t *into, uint32_t bytes)
{
    // The window is read in whole 1 KiB units around the RAM's range.
    const uint32_t from = ram_.first / 1024 * 1024;
    const uint32_t span = (ram_.last + 1 - from + 1023) / 1024 * 1024;
    AlignedBuffer window(span);
    if (!window.valid() || readDumpFile(from, window.data(), span) < int(span))
        return false;
    const uint8_t *at = window.data() + (ram_.first - from);
    const uint32_t step = ram_.lanes == MegaDriveSaveRam::Lanes::Both ? 1 : 2;
    for (uint32_t i = 0; i < bytes; ++i)
        into[i] = at[i * step];
    return true;
}

bool mdThreadSaveRam::writeRam(const uint8_t *data, uint32_t bytes)
{
    if (ram_.lanes == MegaDriveSaveRam::Lanes::Both) {
        // Both bytes of a word at once: a 16-bit write sets the pair.
        for (uint32_t i = 0; i < bytes; i += 2) {
            const uint16_t word = uint16_t(data[i] << 8 | data[i + 1]);
            if (!writeBusWord(ram_.first + i, word) || !byteWritten(i + 2, bytes))
                return false;
        }
        return true;
    }
    const bool odd = ram_.lanes == MegaDriveSaveRam::Lanes::Odd;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t address = ram_.first + 2 * i;
        // An odd byte takes the word's low byte, an even byte its high one.
        const uint16_t word = odd ? data[i] : uint16_t(data[i] << 8);
        if (!writeBusWord(address & ~1u, word) || !byteWritten(i + 1, bytes))
            return false;
    }
    return true;
}
