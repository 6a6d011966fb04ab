// What DUMP.ROM presents: the plugged cartridge as the dumper's data path
// shows it, including the effect of bus writes: Master System paging, the
// save RAM wherever the cartridge wires it, and a Mega Drive cartridge's
// serial EEPROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/CartridgeEeprom.h"
#include "emulator/MegaDriveRamWiring.h"
#include "emulator/SaveRam.h"

namespace emu {

enum class Console { MegaDrive, MasterSystem };

class CartridgeWindow {
public:
    // Master System window: cartridge addresses 0x0000..0xBFFF, two file bytes each.
    static constexpr uint32_t kSmsAddressSpan = 0xC000;
    static constexpr uint32_t kSmsWindowSize = 2 * kSmsAddressSpan;   // 0x18000
    // The Mega Drive window reads up to the largest ROM a dump may ask for,
    // whatever the cartridge's size: past a small ROM it mirrors it.
    static constexpr uint64_t kMdWindowSize = 5 * 1024 * 1024;
    static constexpr uint32_t kSmsBankSize = 0x4000;
    static constexpr uint32_t kSmsPagedSlot = 0x4000;   // where a paged bank shows
    static constexpr uint32_t kSmsBankRegister = 0xFFFF;
    // Sega mapper RAM control: bit 3 maps the save RAM into 0x8000..0xBFFF in
    // place of the ROM there, bit 2 picks which 16 KiB of a 32 KiB RAM shows
    // (a smaller RAM repeats through the slot).
    static constexpr uint32_t kSmsRamControl = 0xFFFC;
    static constexpr uint32_t kSmsRamSlot = 0x8000;
    static constexpr uint32_t kSmsRamSlotSize = 0x4000;
    static constexpr uint8_t kSmsRamMapped = 0x08;
    static constexpr uint8_t kSmsRamUpperHalf = 0x04;
    // Mega Drive: the word at this even byte address holds, in its odd byte
    // 0xA130F1, the register whose bit 0 lets the save RAM overlay a ROM
    // larger than kMdRamAlwaysVisibleRom; at or below that the RAM always shows.
    static constexpr uint32_t kMdRamRegister = 0xA130F0;
    static constexpr uint8_t kMdRamEnabled = 0x01;
    static constexpr uint64_t kMdRamAlwaysVisibleRom = 0x200000;

    // Past the image, a cartridge's unconnected address lines mirror it;
    // with `openBusPastImage` the window reads 0xFF there instead, and a
    // Master System bank number past the image pages in such blank bytes (a
    // dumper whose data path shows no mirror). `saveRam` is the cartridge's
    // save RAM, if it has one: a Master System cartridge maps it with
    // 0xFFFC, a Mega Drive cartridge wires it as its header says
    // (megaDriveRamWiring). `eeprom` is a Mega Drive cartridge's serial
    // EEPROM, if it has one: bus writes reach it, and reads see its data
    // line (CartridgeEeprom).
    CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage = false,
                    SaveRam saveRam = SaveRam(), CartridgeEeprom eeprom = CartridgeEeprom());

    Console console() const { return console_; }
    const std::vector<uint8_t> &image() const { return image_; }
    const SaveRam &saveRam() const { return saveRam_; }
    const CartridgeEeprom &eeprom() const { return eeprom_; }
    // Where a Mega Drive cartridge's RAM answers (not wired: none, or no RAM).
    const MegaDriveRamWiring &megaDriveRam() const { return mdRam_; }

    // Size of DUMP.ROM: the image size (Mega Drive; larger when the save RAM
    // answers past the image, up to the RAM's last word) or 0x18000 (Master
    // System).
    uint64_t fileSize() const;

    // Copies what the cartridge presents at file offsets [offset, offset + length)
    // into `destination`, clipped at fileSize(). Returns the bytes copied.
    size_t read(uint64_t offset, uint8_t *destination, size_t length) const;

    // A CMD_BUS_WRITE of `value` at `address`, the bus address halved.
    // Master System (`address` is the cartridge address): a write to 0xFFFF
    // pages bank (value mod bank count, or value itself past a blank end) in
    // at 0x4000..0x7FFF; a write to 0xFFFC sets the RAM control; a write to
    // 0x8000..0xBFFF while the RAM is mapped there stores the value's low
    // byte in it; other writes (0xFFFD, 0xFFFE, ...) change nothing shown.
    // Mega Drive (`address` is the word address, byte address 2 x address):
    // a write at 0xA130F0 sets the RAM register from the value's low byte;
    // a write at a word of the RAM's range while the RAM shows stores the
    // high byte at the even byte, the low byte at the odd byte, each where
    // the RAM has a byte; a write at a word of the EEPROM's lines drives
    // them; other writes change nothing.
    void busWrite(uint32_t address, uint16_t value);

    // Master System byte at cartridge address `address` (below 0xC000).
    uint8_t cartridgeByte(uint32_t address) const;
    // Mega Drive byte at byte address `address`, as DUMP.ROM shows it.
    uint8_t megaDriveByte(uint64_t address) const;
    // Bank shown at 0x4000..0x7FFF, or -1 while no bank was paged in.
    int pagedBank() const { return pagedBank_; }
    // The Master System RAM control last written to 0xFFFC (0 at power-on).
    uint8_t smsRamControl() const { return smsRamControl_; }
    // The Mega Drive register at 0xA130F1 (0 at power-on).
    uint8_t megaDriveRamRegister() const { return mdRamRegister_; }
    // Whether reads and writes reach the save RAM now (Master System: in
    // 0x8000..0xBFFF; Mega Drive: in its range).
    bool saveRamShown() const;
    // Whether the save drives the DUMP.ROM byte at `fileOffset` now: a byte
    // of the save RAM where it shows, or the byte that shows the EEPROM's
    // data line.
    bool saveDrives(uint64_t fileOffset) const;

private:
    uint8_t romByte(uint64_t romOffset) const;
    uint64_t smsRamIndex(uint32_t address) const;
    void megaDriveRamWrite(uint64_t address, uint8_t value);

    Console console_;
    std::vector<uint8_t> image_;
    bool openBusPastImage_;
    SaveRam saveRam_;
    MegaDriveRamWiring mdRam_;
    CartridgeEeprom eeprom_;
    int pagedBank_ = -1;
    uint8_t smsRamControl_ = 0;
    uint8_t mdRamRegister_ = 0;
};

// The ignored byte of each Master System lane pair: the complement of the
// cartridge byte, so that a reader taking the wrong lane sees wrong data.
inline uint8_t laneFiller(uint8_t cartridgeByte) { return static_cast<uint8_t>(~cartridgeByte); }

}  // namespace emu
