#include "emulator/CartridgeWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace emu {

CartridgeWindow::CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage)
    : console_(console), image_(std::move(image)), openBusPastImage_(openBusPastImage)
{
}

uint64_t CartridgeWindow::fileSize() const
{
    return console_ == Console::MegaDrive ? image_.size() : kSmsWindowSize;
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

uint8_t CartridgeWindow::cartridgeByte(uint32_t address) const
{
    if (pagedBank_ >= 0 && address >= kSmsPagedSlot && address < kSmsPagedSlot + kSmsBankSize) {
        const uint64_t romOffset =
            static_cast<uint64_t>(pagedBank_) * kSmsBankSize + (address - kSmsPagedSlot);
        return romByte(romOffset);
    }
    return romByte(address);
}

size_t CartridgeWindow::read(uint64_t offset, uint8_t *destination, size_t length) const
{
    const uint64_t size = fileSize();
    if (offset >= size)
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, size - offset));

    if (console_ == Console::MegaDrive) {
        std::memcpy(destination, image_.data() + offset, count);
        return count;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t fileOffset = offset + i;
        const uint8_t byte = cartridgeByte(static_cast<uint32_t>(fileOffset / 2));
        destination[i] = (fileOffset & 1) ? byte : laneFiller(byte);
    }
    return count;
}

void CartridgeWindow::busWrite(uint32_t address, uint16_t value)
{
    if (console_ != Console::MasterSystem || address != kSmsBankRegister)
        return;
    const size_t banks = std::max<size_t>(1, (image_.size() + kSmsBankSize - 1) / kSmsBankSize);
    pagedBank_ = static_cast<int>(openBusPastImage_ ? value : value % banks);
}

}  // namespace emu
