/*
 * Shows a Mega Drive or Master System cartridge as a readable file and takes the bus writes that
 * change what it shows. Writes set mapper pages, RAM control and EEPROM lines, and each read
 * consults that state afresh, so the result depends on the writes before it. Mega Drive reads copy
 * the ROM page by page and then lay RAM and EEPROM over it. Master System reads go byte by byte,
 * with two file bytes for each cartridge address.
 */
#include "emulator/CartridgeWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace emu {

bool parseMapper(const std::string &word, Mapper &mapper)
{
    // An unknown word leaves the caller's mapper as it was.
    if (word == "none")
        mapper = Mapper::None;
    else if (word == "ssf2")
        mapper = Mapper::Ssf2;
    else if (word == "codemasters")
        mapper = Mapper::Codemasters;
    else
        return false;
    return true;
}

namespace {
// A mapper chip only on the console that has it.
Mapper mapperOn(Console console, Mapper mapper)
{
    if (mapper == Mapper::Ssf2 && console != Console::MegaDrive)
        return Mapper::None;
    if (mapper == Mapper::Codemasters && console != Console::MasterSystem)
        return Mapper::None;
    return mapper;
}
}  // namespace

CartridgeWindow::CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage,
                                 SaveRam saveRam, CartridgeEeprom eeprom, Mapper mapper, bool ramMappedAtPowerOn)
    : console_(console), mapper_(mapperOn(console, mapper)), image_(std::move(image)),
      openBusPastImage_(openBusPastImage), saveRam_(std::move(saveRam)),
      eeprom_(console == Console::MegaDrive ? std::move(eeprom) : CartridgeEeprom())
{
    if (console_ == Console::MegaDrive) {
        // The RAM wiring is worked out from the members, not the parameters, which have been moved
        // from by now.
        mdRam_ = megaDriveRamWiring(image_, saveRam_.size());
        if (ramMappedAtPowerOn)
            mdRamRegister_ = kMdRamEnabled;
    }
}

uint64_t CartridgeWindow::fileSize() const
{
    if (console_ == Console::MasterSystem)
        return kSmsWindowSize;
    // Whole words up to the RAM's last byte, whether it shows now or not: the
    // file does not change size under a reader.
    const uint64_t rom = std::max<uint64_t>(image_.size(), kMdWindowSize);
    // The last RAM address is rounded up to the end of its word: a last byte at 0x203FFE or at
    // 0x203FFF gives an end of 0x204000 either way.
    if (mdRam_.wired())
        return std::max<uint64_t>(rom, (static_cast<uint64_t>(mdRam_.last) | 1) + 1);
    return rom;
}

// Addresses past the end of a small image mirror it, as the address lines
// that a small ROM leaves unconnected do; an empty image, or any address past
// the image of a window without a mirror, reads as open bus.
uint8_t CartridgeWindow::romByte(uint64_t romOffset) const
{
    if (image_.empty() || (openBusPastImage_ && romOffset >= image_.size()))
        return 0xFF;
    return image_[romOffset % image_.size()];
}

uint64_t CartridgeWindow::megaDriveRomOffset(uint64_t address) const
{
    if (mapper_ != Mapper::Ssf2)
        return address;
    // The slot comes from the address, the page from the slot's register. With page 9 in slot 1,
    // address 0x80010 reads ROM offset 0x480010.
    return static_cast<uint64_t>(mdPages_[(address / kMdPageSize) % kMdSlots]) * kMdPageSize + address % kMdPageSize;
}

// Above the cartridge bus nothing answers, whatever the ROM's size.
uint8_t CartridgeWindow::megaDriveRomByte(uint64_t address) const
{
    if (address >= kMdBusSize)
        return 0xFF;
    return romByte(megaDriveRomOffset(address));
}

// Page by page: within one 512 KiB page the ROM offsets run on, so a page
// that lies inside the image is one copy.
void CartridgeWindow::readMegaDriveRom(uint64_t offset, uint8_t *destination, size_t count) const
{
    size_t done = 0;
    while (done < count) {
        const uint64_t address = offset + done;
        // A run stops at the page boundary because the next slot may hold a page from elsewhere in
        // the ROM. A read of 0x40 bytes at 0x7FFF0 becomes runs of 0x10 and 0x30.
        const size_t run = static_cast<size_t>(std::min<uint64_t>(count - done, kMdPageSize - address % kMdPageSize));
        if (address >= kMdBusSize) {
            std::memset(destination + done, 0xFF, run);
        } else {
            const uint64_t rom = megaDriveRomOffset(address);
            if (rom + run <= image_.size()) {
                std::memcpy(destination + done, image_.data() + rom, run);
            } else {
                // A run that passes the image's end, or an empty image, goes through romByte,
                // which picks mirror or open bus for each byte.
                for (size_t i = 0; i < run; ++i)
                    destination[done + i] = romByte(rom + i);
            }
        }
        done += run;
    }
}

uint32_t CartridgeWindow::smsBankCount() const
{
    // A partly filled last bank counts as a whole one. The minimum of 1 lets busWrite take a
    // remainder by this count even for an empty image.
    return static_cast<uint32_t>(std::max<size_t>(1, (image_.size() + kSmsBankSize - 1) / kSmsBankSize));
}

bool CartridgeWindow::saveRamShown() const
{
    if (console_ == Console::MasterSystem)
        return saveRam_.present() && (smsRamControl_ & kSmsRamMapped) != 0;
    // A small enough ROM leaves its wired RAM in view whatever the register says; above that size
    // the enable bit decides.
    return mdRam_.wired() &&
           (image_.size() <= kMdRamAlwaysVisibleRom || (mdRamRegister_ & kMdRamEnabled) != 0);
}

bool CartridgeWindow::saveDrives(uint64_t fileOffset) const
{
    if (console_ == Console::MasterSystem) {
        const uint64_t address = fileOffset / 2;
        // Even file offsets hold lane filler, so only odd ones can carry a RAM byte.
        return (fileOffset & 1) && saveRamShown() && address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize;
    }
    if (eeprom_.present() && fileOffset == eeprom_.lines().sdaInByte)
        return true;
    return saveRamShown() && mdRam_.answersAt(fileOffset);
}

uint64_t CartridgeWindow::smsRamIndex(uint32_t address) const
{
    const uint32_t half = (smsRamControl_ & kSmsRamUpperHalf) ? kSmsRamSlotSize : 0;
    // The address must lie in the RAM slot, as the callers check first: the subtraction is
    // unsigned and would wrap below it.
    return half + (address - kSmsRamSlot);
}

uint8_t CartridgeWindow::cartridgeByte(uint32_t address) const
{
    if (mapper_ == Mapper::Codemasters) {
        // Addresses beyond the last slot stay with that slot's bank. This branch returns before
        // the save RAM is looked at.
        const uint32_t slot = std::min(address / kSmsBankSize, kSmsSlots - 1);
        return romByte(static_cast<uint64_t>(smsSlots_[slot]) * kSmsBankSize + address % kSmsBankSize);
    }
    if (address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize && saveRamShown())
        return saveRam_.read(smsRamIndex(address));
    // A negative pagedBank_ means no bank applies, and the slot then reads the ROM at its own
    // address.
    if (pagedBank_ >= 0 && address >= kSmsPagedSlot && address < kSmsPagedSlot + kSmsBankSize) {
        const uint64_t romOffset =
            static_cast<uint64_t>(pagedBank_) * kSmsBankSize + (address - kSmsPagedSlot);
        return romByte(romOffset);
    }
    return romByte(address);
}

// Where the RAM drives one lane of a word, the other lane is left undriven
// and reads 0xFF, whatever the ROM holds there.
uint8_t CartridgeWindow::megaDriveByte(uint64_t address) const
{
    if (saveRamShown()) {
        if (mdRam_.answersAt(address))
            return saveRam_.read(mdRam_.ramIndex(address));
        if (mdRam_.answersAt(address ^ 1))
            return 0xFF;
    }
    return eeprom_.shown(address, megaDriveRomByte(address));
}

size_t CartridgeWindow::read(uint64_t offset, uint8_t *destination, size_t length) const
{
    const uint64_t size = fileSize();
    if (offset >= size)
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, size - offset));

    if (console_ == Console::MegaDrive) {
        // The ROM as the bus shows it, then what differs from it byte by
        // byte: the RAM's words and the EEPROM's data line.
        readMegaDriveRom(offset, destination, count);
        if (saveRamShown()) {
            // Starts at the even byte of the first RAM word, so that a lane the RAM leaves
            // undriven is also rewritten, as 0xFF. If the read misses the RAM, from is not below
            // to and the loop does not run.
            const uint64_t from = std::max<uint64_t>(offset, mdRam_.first & ~uint32_t{1});
            const uint64_t to = std::min<uint64_t>(offset + count, (static_cast<uint64_t>(mdRam_.last) | 1) + 1);
            for (uint64_t address = from; address < to; ++address)
                destination[address - offset] = megaDriveByte(address);
        }
        if (eeprom_.present()) {
            const uint64_t sdaIn = eeprom_.lines().sdaInByte;
            // A byte may already have had this bit laid in by megaDriveByte; setting it to the
            // same level again changes nothing.
            if (sdaIn >= offset && sdaIn < offset + count)
                destination[sdaIn - offset] = eeprom_.shown(sdaIn, destination[sdaIn - offset]);
        }
        return count;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t fileOffset = offset + i;
        // File offsets 0x4000 and 0x4001 both belong to cartridge address 0x2000: the odd one is
        // the byte itself, the even one its filler.
        const uint8_t byte = cartridgeByte(static_cast<uint32_t>(fileOffset / 2));
        destination[i] = (fileOffset & 1) ? byte : laneFiller(byte);
    }
    return count;
}

void CartridgeWindow::megaDriveRamWrite(uint64_t address, uint8_t value)
{
    if (mdRam_.answersAt(address))
        saveRam_.write(mdRam_.ramIndex(address), value);
}

void CartridgeWindow::busWrite(uint32_t address, uint16_t value)
{
    if (console_ == Console::MegaDrive) {
        // On this console the address counts words, so byteAddress is even and names the high
        // byte.
        const uint64_t byteAddress = 2ull * address;
        if (byteAddress == kMdRamRegister) {
            mdRamRegister_ = static_cast<uint8_t>(value);
            return;
        }
        // The strict lower bound leaves out the first register, so slot 0 keeps its page. The
        // register at base + 6 sets slot 3, and a value of 0x4A is masked to page 0x0A.
        if (mapper_ == Mapper::Ssf2 && byteAddress > kMdPageRegisters &&
            byteAddress < kMdPageRegisters + 2 * kMdSlots) {
            mdPages_[(byteAddress - kMdPageRegisters) / 2] = value & 0x3F;
            return;
        }
        // The EEPROM gets the write before the RAM check, since its lines must move even while no
        // RAM is shown.
        eeprom_.busWrite(byteAddress, value);
        if (!saveRamShown())
            return;
        // Each half goes to its own lane, and megaDriveRamWrite drops the half whose address the
        // RAM does not answer.
        megaDriveRamWrite(byteAddress, static_cast<uint8_t>(value >> 8));
        megaDriveRamWrite(byteAddress + 1, static_cast<uint8_t>(value));
        return;
    }

    if (mapper_ == Mapper::Codemasters) {
        // A slot's register is the first address of that slot; writes elsewhere are ignored.
        if (address % kSmsBankSize == 0 && address / kSmsBankSize < kSmsSlots)
            smsSlots_[address / kSmsBankSize] = openBusPastImage_ ? value & 0xFF : (value & 0xFF) % smsBankCount();
        return;
    }
    if (address == kSmsBankRegister) {
        const uint32_t banks = smsBankCount();
        // With a mirror, the number wraps: of 12 banks, 13 selects bank 1. With open bus it is
        // kept whole, so a bank past the image reads 0xFF.
        pagedBank_ = static_cast<int>(openBusPastImage_ ? value : value % banks);
    } else if (address == kSmsRamControl) {
        smsRamControl_ = static_cast<uint8_t>(value);
    } else if (address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize && saveRamShown()) {
        saveRam_.write(smsRamIndex(address), static_cast<uint8_t>(value));
    }
}

}  // namespace emu
