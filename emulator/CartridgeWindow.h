// What DUMP.ROM presents: the plugged cartridge as the dumper's data path
// shows it, including the effect of bus writes on a Master System cartridge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

enum class Console { MegaDrive, MasterSystem };

class CartridgeWindow {
public:
    // Master System window: cartridge addresses 0x0000..0xBFFF, two file bytes each.
    static constexpr uint32_t kSmsAddressSpan = 0xC000;
    static constexpr uint32_t kSmsWindowSize = 2 * kSmsAddressSpan;   // 0x18000
    static constexpr uint32_t kSmsBankSize = 0x4000;
    static constexpr uint32_t kSmsPagedSlot = 0x4000;   // where a paged bank shows
    static constexpr uint32_t kSmsBankRegister = 0xFFFF;

    // Past the image, a cartridge's unconnected address lines mirror it;
    // with `openBusPastImage` the window reads 0xFF there instead, and a
    // Master System bank number past the image pages in such blank bytes (a
    // dumper whose data path shows no mirror).
    CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage = false);

    Console console() const { return console_; }
    const std::vector<uint8_t> &image() const { return image_; }

    // Size of DUMP.ROM: the image size (Mega Drive) or 0x18000 (Master System).
    uint64_t fileSize() const;

    // Copies what the cartridge presents at file offsets [offset, offset + length)
    // into `destination`, clipped at fileSize(). Returns the bytes copied.
    size_t read(uint64_t offset, uint8_t *destination, size_t length) const;

    // A CMD_BUS_WRITE of `value` to cartridge address `address`. On a Master
    // System cartridge a write to 0xFFFF pages bank (value mod bank count,
    // or value itself past a blank end) in
    // at 0x4000..0x7FFF; other writes (0xFFFD, 0xFFFE, ...) change nothing
    // that the window shows. A Mega Drive cartridge ignores bus writes.
    void busWrite(uint32_t address, uint16_t value);

    // Master System byte at cartridge address `address` (below 0xC000).
    uint8_t cartridgeByte(uint32_t address) const;
    // Bank shown at 0x4000..0x7FFF, or -1 while no bank was paged in.
    int pagedBank() const { return pagedBank_; }

private:
    uint8_t romByte(uint64_t romOffset) const;

    Console console_;
    std::vector<uint8_t> image_;
    bool openBusPastImage_;
    int pagedBank_ = -1;
};

// The ignored byte of each Master System lane pair: the complement of the
// cartridge byte, so that a reader taking the wrong lane sees wrong data.
inline uint8_t laneFiller(uint8_t cartridgeByte) { return static_cast<uint8_t>(~cartridgeByte); }

}  // namespace emu
