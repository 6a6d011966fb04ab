#include "emulator/CartridgeWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace emu {

CartridgeWindow::CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage,
                                 SaveRam saveRam, CartridgeEeprom eeprom)
    : console_(console), image_(std::move(image)), openBusPastImage_(openBusPastImage),
      saveRam_(std::move(saveRam)), eeprom_(console == Console::MegaDrive ? std::move(eeprom) : CartridgeEeprom())
{
    if (console_ == Console::MegaDrive)
        mdRam_ = megaDriveRamWiring(image_, saveRam_.size());
}

uint64_t CartridgeWindow::fileSize() const
{
    if (console_ == Console::MasterSystem)
        return kSmsWindowSize;
    // Whole words up to the RAM's last byte, whether it shows now or not: the
    // file does not change size under a reader.
    const uint64_t rom = std::max<uint64_t>(image_.size(), kMdWindowSize);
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

bool CartridgeWindow::saveRamShown() const
{
    if (console_ == Console::MasterSystem)
        return saveRam_.present() && (smsRamControl_ & kSmsRamMapped) != 0;
    return mdRam_.wired() &&
           (image_.size() <= kMdRamAlwaysVisibleRom || (mdRamRegister_ & kMdRamEnabled) != 0);
}

bool CartridgeWindow::saveDrives(uint64_t fileOffset) const
{
    if (console_ == Console::MasterSystem) {
        const uint64_t address = fileOffset / 2;
        return (fileOffset & 1) && saveRamShown() && address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize;
    }
    if (eeprom_.present() && fileOffset == eeprom_.lines().sdaInByte)
        return true;
    return saveRamShown() && mdRam_.answersAt(fileOffset);
}

uint64_t CartridgeWindow::smsRamIndex(uint32_t address) const
{
    const uint32_t half = (smsRamControl_ & kSmsRamUpperHalf) ? kSmsRamSlotSize : 0;
    return half + (address - kSmsRamSlot);
}

uint8_t CartridgeWindow::cartridgeByte(uint32_t address) const
{
    if (address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize && saveRamShown())
        return saveRam_.read(smsRamIndex(address));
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
    return eeprom_.shown(address, romByte(address));
}

size_t CartridgeWindow::read(uint64_t offset, uint8_t *destination, size_t length) const
{
    const uint64_t size = fileSize();
    if (offset >= size)
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, size - offset));

    if (console_ == Console::MegaDrive) {
        // The ROM in one copy, then what differs from it byte by byte: the
        // mirror past the image and the RAM's words.
        size_t copied = 0;
        if (offset < image_.size()) {
            copied = static_cast<size_t>(std::min<uint64_t>(count, image_.size() - offset));
            std::memcpy(destination, image_.data() + offset, copied);
        }
        for (size_t i = copied; i < count; ++i)
            destination[i] = romByte(offset + i);
        if (saveRamShown()) {
            const uint64_t from = std::max<uint64_t>(offset, mdRam_.first & ~uint32_t{1});
            const uint64_t to = std::min<uint64_t>(offset + count, (static_cast<uint64_t>(mdRam_.last) | 1) + 1);
            for (uint64_t address = from; address < to; ++address)
                destination[address - offset] = megaDriveByte(address);
        }
        if (eeprom_.present()) {
            const uint64_t sdaIn = eeprom_.lines().sdaInByte;
            if (sdaIn >= offset && sdaIn < offset + count)
                destination[sdaIn - offset] = eeprom_.shown(sdaIn, destination[sdaIn - offset]);
        }
        return count;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t fileOffset = offset + i;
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
        const uint64_t byteAddress = 2ull * address;
        if (byteAddress == kMdRamRegister) {
            mdRamRegister_ = static_cast<uint8_t>(value);
            return;
        }
        eeprom_.busWrite(byteAddress, value);
        if (!saveRamShown())
            return;
        megaDriveRamWrite(byteAddress, static_cast<uint8_t>(value >> 8));
        megaDriveRamWrite(byteAddress + 1, static_cast<uint8_t>(value));
        return;
    }

    if (address == kSmsBankRegister) {
        const size_t banks = std::max<size_t>(1, (image_.size() + kSmsBankSize - 1) / kSmsBankSize);
        pagedBank_ = static_cast<int>(openBusPastImage_ ? value : value % banks);
    } else if (address == kSmsRamControl) {
        smsRamControl_ = static_cast<uint8_t>(value);
    } else if (address >= kSmsRamSlot && address < kSmsRamSlot + kSmsRamSlotSize && saveRamShown()) {
        saveRam_.write(smsRamIndex(address), static_cast<uint8_t>(value));
    }
}

}  // namespace emu
