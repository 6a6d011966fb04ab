// "Read SRAM" and "Write SRAM" for the Mega Drive.
#include <algorithm>
#include <cstring>

#include "cartridge/MegaDriveHeader.h"
#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/I2cDumperPort.h"
#include "core/I2cMaster.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdEepromCartridges.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kHeaderBytes = 1024;             // the header and its fields lie in the first KiB
constexpr uint32_t kUpperHalf = 2 * 1024 * 1024;    // where the RAM usually starts; a ROM of 2 MiB ends there
constexpr uint32_t kMapRegister = 0xA130F0;         // bit 0 of 0xA130F1: the RAM over the ROM
constexpr uint32_t kDefaultFirst = 0x200001;        // where RAM sits when the header names none
constexpr uint32_t kCartridgeArea = 4 * 1024 * 1024; // the cartridge's part of the address space
constexpr uint32_t kBesideBytes = 4096;             // what is read beside the RAM's range, at most
constexpr uint32_t kFirstBesideBytes = 1024;        // ... at first: one aligned unit
constexpr uint32_t kUnit = 1024;                    // the window is read in whole aligned units
constexpr uint32_t kFirstCompareBytes = 512;        // of the RAM, compared before the rest is read
}   // namespace

SaveRamWorker::Layout mdThreadSaveRam::findRam(uint32_t askedBytes)
{
    eeprom_.reset();
    // The check of the data lines has read the header.
    if (header_.size() != int(kHeaderBytes))
        return {0, tr("The cartridge's header could not be read.")};
    const auto *header = reinterpret_cast<const uint8_t *>(header_.constData());
    std::optional<MegaDriveSaveRam> field = parseMegaDriveSaveRam(header, kHeaderBytes);
    const std::optional<MegaDriveHeader> rom = parseMegaDriveHeader(header, kHeaderBytes);
    const std::optional<EepromPlace> known = rom ? knownEepromCartridge(rom->serial) : std::nullopt;
    // A wiring the user names is used as given, with the size given or the
    // one the table knows for this cartridge on that wiring.
    if (const std::optional<I2cWiring> wiring = eepromWiringOf(save_type)) {
        const uint32_t bytes = askedBytes ? askedBytes : known && known->wiring == *wiring ? known->bytes : 0;
        if (bytes == 0)
            return {0, tr("Choose the serial EEPROM's size: 128 B, 256 B, 1 KiB, 2 KiB or 8 KiB.")};
        return placeEeprom({*wiring, bytes});
    }
    if (save_type == SaveType::Auto && !(field && field->kind == MegaDriveSaveRam::Kind::Ram)) {
        // A cartridge of the table keeps its save in its EEPROM, marked in
        // its header or not; one whose header declares RAM keeps it there.
        if (known)
            return placeEeprom(*known);
        if (field)
            return {0, tr("This cartridge keeps its save in a serial EEPROM that this client cannot place. Choose "
                          "its wiring (Sega, Acclaim, EA or Codemasters) and its size (128 B, 256 B, 1 KiB, 2 KiB "
                          "or 8 KiB): RAM TYPE and RAM SIZE in the window, --save-type and --ram-size on the "
                          "command line.")};
    }
    // Told it is SRAM: an EEPROM mark in the header says nothing of where.
    if (field && field->kind == MegaDriveSaveRam::Kind::Eeprom)
        field.reset();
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
    // A header that promises ROM where the RAM answers can only have the RAM
    // over that ROM. One that promises less may understate the cartridge:
    // what the cartridge shows above 2 MiB decides then.
    romUnderRam_ = rom && rom->romEnd != 0xFFFFFFFF && rom->romEnd >= ram_.first;
    overlay_ = romUnderRam_ || ram_.first < kUpperHalf || showsRomAboveTwoMiB();
    return {bytes, QString()};
}

SaveRamWorker::Layout mdThreadSaveRam::placeEeprom(const EepromPlace &place)
{
    const std::optional<EepromChip> chip = eepromChipOfSize(place.bytes);
    if (!chip)
        return {0, tr("A serial EEPROM holds 128 B, 256 B, 512 B, 1 KiB, 2 KiB, 4 KiB or 8 KiB, not %1 bytes.")
                       .arg(place.bytes)};
    eeprom_ = place;
    chip_ = *chip;
    emit log(tr("Save: a serial EEPROM of %1 bytes, %2 wiring.").arg(place.bytes).arg(QLatin1String(wiringName(place.wiring))));
    return {place.bytes, QString()};
}

// A transfer with the EEPROM: progress by bytes; Cancel stops a Read
// between two bytes (a Write's read-back runs to its end).
I2cMaster::Result mdThreadSaveRam::eepromTransfer(bool write, const std::function<I2cMaster::Result(I2cMaster &)> &run)
{
    I2cDumperPort port;
    I2cMaster master(port, i2cBusOf(eeprom_->wiring), chip_);
    master.setProgress([this, write](uint32_t done, uint32_t total) {
        if (write)
            return byteWritten(done, total);
        deviceAnswered();
        if (done % 16 == 0 || done == total)
            emit set_progress(int(done), int(total));
        return job == Job::Write || !cancelRequested();
    });
    const I2cMaster::Result result = run(master);
    if (result == I2cMaster::Result::NoAnswer)
        emit log(tr("The serial EEPROM does not answer on the %1 wiring.").arg(QLatin1String(wiringName(eeprom_->wiring))));
    return result;
}

// ROM of its own above 2 MiB, beside the RAM's range (not in it, where RAM
// left mapped or RAM that always shows would answer): neither the ROM 2 MiB
// below, which a smaller ROM repeats there through the address lines it
// leaves unwired, nor open bus. Nothing readable there is no ROM either.
// The first KiB beside tells both apart: it differs from the KiB below, or
// repeats it; only when it reads blank are the next KiBs read too.
bool mdThreadSaveRam::showsRomAboveTwoMiB()
{
    const uint32_t past = (ram_.last / kBesideBytes + 1) * kBesideBytes;
    const uint32_t before = (ram_.first / kBesideBytes - 1) * kBesideBytes;
    const uint32_t beside = past + kBesideBytes <= kCartridgeArea ? past : before;
    if (beside < kUpperHalf)
        return false;
    AlignedBuffer above(kBesideBytes);
    AlignedBuffer below(kBesideBytes);
    if (!above.valid() || !below.valid())
        return false;
    for (uint32_t bytes = kFirstBesideBytes;; bytes = kBesideBytes) {
        if (readDumpFile(beside, above.data(), bytes) < int(bytes) ||
            readRomWindow(beside - kUpperHalf, below.data(), bytes) < int(bytes))
            return false;
        if (!isBlankImage(above.data(), bytes))
            return std::memcmp(above.data(), below.data(), bytes) != 0;
        if (bytes == kBesideBytes)
            return false;
    }
}

// The ROM's window at `offset`: from the ROM's first KiB already read where
// it lies there, from the device otherwise. Only for ROM that the RAM never overlays.
int mdThreadSaveRam::readRomWindow(uint32_t offset, uint8_t *into, uint32_t bytes)
{
    if (uint64_t(offset) + bytes <= uint64_t(header_.size())) {
        std::memcpy(into, header_.constData() + offset, bytes);
        return int(bytes);
    }
    return readDumpFile(offset, into, bytes);
}

// The ROM's first KiB, which holds the header findRam reads.
bool mdThreadSaveRam::readRomSample(QByteArray &sample)
{
    header_.clear();
    AlignedBuffer start(kHeaderBytes);
    if (!start.valid() || readDumpFile(0, start.data(), kHeaderBytes) != int(kHeaderBytes))
        return false;
    header_ = QByteArray(reinterpret_cast<const char *>(start.data()), int(kHeaderBytes));
    sample = header_;
    return true;
}

bool mdThreadSaveRam::readRomStart(uint8_t *into, uint32_t bytes)
{
    // The RAM never overlays the start of the ROM.
    return readDumpFile(0, into, bytes) == int(bytes);
}

// Bit 0 of 0xA130F1 brings the RAM in over a ROM larger than 2 MiB. What
// the RAM's range shows with the ROM mapped is read first (the register
// cleared, as at power-on), to be told apart from what shows with the RAM
// mapped (checkRamAnswered): its start now, the rest only when needed. A
// smaller cartridge shows its RAM as it is.
bool mdThreadSaveRam::mapRam()
{
    if (eeprom_ || !overlay_)
        return true;
    romShown_ = QByteArray(int(std::min(ram_.bytes(), kFirstCompareBytes)), '\0');
    return readRomShown(0);
}

bool mdThreadSaveRam::readRomShown(uint32_t from)
{
    const uint32_t step = ram_.lanes == MegaDriveSaveRam::Lanes::Both ? 1 : 2;
    return writeBusWord(kMapRegister, 0) != 0 &&
           readRange(ram_.first + step * from, reinterpret_cast<uint8_t *>(romShown_.data()) + from,
                     uint32_t(romShown_.size()) - from) &&
           writeBusWord(kMapRegister, 1) != 0;
}

bool mdThreadSaveRam::unmapRam()
{
    // The EEPROM's lines were left idle by its last transfer.
    return eeprom_ || !overlay_ || writeBusWord(kMapRegister, 0) != 0;
}

bool mdThreadSaveRam::readRam(uint32_t offset, uint8_t *into, uint32_t bytes)
{
    if (eeprom_)
        return eepromTransfer(false, [&](I2cMaster &master) { return master.read(offset, into, bytes); }) ==
               I2cMaster::Result::Done;
    const uint32_t step = ram_.lanes == MegaDriveSaveRam::Lanes::Both ? 1 : 2;
    return readRange(ram_.first + step * offset, into, bytes);
}

bool mdThreadSaveRam::readRange(uint32_t first, uint8_t *into, uint32_t bytes)
{
    return readRangeFrom(first, into, bytes, readDumpFile);
}

bool mdThreadSaveRam::readRomRange(uint32_t first, uint8_t *into, uint32_t bytes)
{
    return readRangeFrom(first, into, bytes,
                         [this](uint32_t offset, uint8_t *to, uint32_t length) { return readRomWindow(offset, to, length); });
}

bool mdThreadSaveRam::readRangeFrom(uint32_t first, uint8_t *into, uint32_t bytes,
                                    const std::function<int(uint32_t, uint8_t *, uint32_t)> &read)
{
    // The window is read in whole aligned units around the range, on the RAM's lanes.
    if (bytes == 0)
        return false;
    const uint32_t step = ram_.lanes == MegaDriveSaveRam::Lanes::Both ? 1 : 2;
    const uint32_t last = first + step * (bytes - 1);
    const uint32_t from = first / kUnit * kUnit;
    const uint32_t span = (last + 1 - from + kUnit - 1) / kUnit * kUnit;
    AlignedBuffer window(span);
    if (!window.valid() || read(from, window.data(), span) < int(span))
        return false;
    const uint8_t *at = window.data() + (first - from);
    for (uint32_t i = 0; i < bytes; ++i)
        into[i] = at[i * step];
    return true;
}

// What shows with the RAM mapped must not be the ROM it would replace: a
// header may declare RAM that is not on the board. Told by reads alone: a
// RAM differs from that ROM in its first bytes almost always, so the rest
// of the ROM is read to compare only when those are the same.
QString mdThreadSaveRam::checkRamAnswered(const uint8_t *ram, uint32_t bytes)
{
    if (eeprom_)
        return {};   // a chip that is not there acknowledges nothing
    const uint32_t first = std::min(bytes, kFirstCompareBytes);
    if (overlay_) {
        // The register brought other bytes in: the RAM, over the ROM.
        bool same = std::memcmp(ram, romShown_.constData(), first) == 0;
        if (same && first < bytes) {
            romShown_.resize(int(bytes));
            if (!readRomShown(first))
                return tr("The cartridge could not be read at 0x%1.").arg(ram_.first, 0, 16);
            same = std::memcmp(ram, romShown_.constData(), bytes) == 0;
        }
        if (!same)
            return {};
        // The same bytes with the register set or cleared, where the header
        // promises ROM: that ROM, and no RAM.
        if (romUnderRam_)
            return tr("This cartridge has no save RAM: its range reads as the ROM it would replace, with the RAM "
                      "mapped in or not.");
    }
    // A ROM of up to 2 MiB whose upper address lines are not wired repeats
    // above 2 MiB, where no RAM answers.
    if (ram_.first >= kUpperHalf) {
        const uint32_t step = ram_.lanes == MegaDriveSaveRam::Lanes::Both ? 1 : 2;
        const uint32_t below = ram_.first - kUpperHalf;
        QByteArray rom(int(bytes), '\0');
        auto *into = reinterpret_cast<uint8_t *>(rom.data());
        bool read = readRomRange(below, into, first);
        bool same = read && std::memcmp(ram, into, first) == 0;
        if (same && first < bytes) {
            read = readRomRange(below + step * first, into + first, bytes - first);
            same = read && std::memcmp(ram, into, bytes) == 0;
        }
        if (!read)
            return tr("The cartridge could not be read at 0x%1.").arg(below, 0, 16);
        if (same)
            return tr("This cartridge has no save RAM: its range reads as the ROM 2 MiB below it, repeated.");
    }
    // Open bus reads as a RAM that holds nothing yet: saved as it reads,
    // and told. A write's read-back tells whether RAM took it.
    if (job == Job::Read && isBlankImage(ram, bytes))
        emit log(tr("Every byte of the save RAM reads 0x%1: it holds no save yet, or no RAM answers there.")
                     .arg(QLatin1String(ram[0] == 0xFF ? "FF" : "00")));
    return {};
}

bool mdThreadSaveRam::writeRam(const uint8_t *data, uint32_t bytes)
{
    if (eeprom_)
        return eepromTransfer(true, [&](I2cMaster &master) { return master.write(0, data, bytes); }) ==
               I2cMaster::Result::Done;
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
