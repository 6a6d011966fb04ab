// What DUMP.ROM presents: the plugged cartridge as the dumper's data path
// shows it, including the effect of bus writes: Master System paging, the
// save RAM wherever the cartridge wires it, and a Mega Drive cartridge's
// serial EEPROM.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/CartridgeEeprom.h"
#include "emulator/MegaDriveRamWiring.h"
#include "emulator/SaveRam.h"

namespace emu {

enum class Console { MegaDrive, MasterSystem };

// The mapper chip on the cartridge, beyond what the console's own bus does.
//   None         Mega Drive: the 4 MiB bus as it is. Master System: the Sega
//                mapper as the dumper's contract shows it (0xFFFF pages a bank
//                in at 0x4000; 0xFFFC maps the save RAM).
//   Ssf2         Mega Drive, Sega 315-5779: writes to 0xA130F3, 0xA130F5, ...
//                0xA130FF select the 512 KiB page that slot 1 ... 7
//                (0x080000-0x3FFFFF) shows; slot 0 always shows page 0; at
//                power-on slot i shows page i.
//   Codemasters  Master System: writes to 0x0000, 0x4000 and 0x8000 select the
//                16 KiB bank of slot 0, 1 and 2; writes to 0xFFFC-0xFFFF reach
//                only the console's RAM; at power-on the slots show 0, 1, 0.
enum class Mapper { None, Ssf2, Codemasters };
// "none", "ssf2", "codemasters"; false for another word.
bool parseMapper(const std::string &word, Mapper &mapper);

class CartridgeWindow {
public:
    // Master System window: cartridge addresses 0x0000..0xBFFF, two file bytes each.
    static constexpr uint32_t kSmsAddressSpan = 0xC000;
    static constexpr uint32_t kSmsWindowSize = 2 * kSmsAddressSpan;   // 0x18000
    // The Mega Drive window reads up to the largest ROM a dump may ask for,
    // whatever the cartridge's size: past a small ROM it mirrors it. The
    // cartridge answers only below kMdBusSize (the console's cartridge bus);
    // above, the window reads open bus (0xFF) whatever the ROM holds.
    static constexpr uint64_t kMdWindowSize = 5 * 1024 * 1024;
    static constexpr uint64_t kMdBusSize = 4 * 1024 * 1024;
    // 315-5779: eight slots of 512 KiB; slot k's register is the odd byte
    // 0xA130F1 + 2k (the word at 0xA130F0 + 2k), k from 1 to 7.
    static constexpr uint32_t kMdPageSize = 0x80000;
    static constexpr uint32_t kMdSlots = 8;
    static constexpr uint32_t kMdPageRegisters = 0xA130F0;
    // Codemasters: the register of slot k is written at k x 0x4000.
    static constexpr uint32_t kSmsSlots = 3;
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
    // `mapper` is the cartridge's mapper chip (a Mega Drive one on a Master
    // System, or the reverse, is none). With `ramMappedAtPowerOn`, bit 0 of a
    // Mega Drive cartridge's 0xA130F1 is set at power-on (a cartridge that
    // starts so, or one whose save was cut off while the RAM was mapped).
    CartridgeWindow(Console console, std::vector<uint8_t> image, bool openBusPastImage = false,
                    SaveRam saveRam = SaveRam(), CartridgeEeprom eeprom = CartridgeEeprom(),
                    Mapper mapper = Mapper::None, bool ramMappedAtPowerOn = false);

    Console console() const { return console_; }
    Mapper mapper() const { return mapper_; }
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
    // Codemasters: a write to 0x0000, 0x4000 or 0x8000 selects the bank
    // (value mod bank count, or value itself past a blank end) of slot 0, 1
    // or 2; 0xFFFC-0xFFFF change nothing shown.
    // Mega Drive (`address` is the word address, byte address 2 x address):
    // a write at 0xA130F0 sets the RAM register from the value's low byte;
    // 315-5779: a write at 0xA130F2 + 2(k - 1) selects the page of slot k
    // from the value's low byte (bits 0-5);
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
    // 315-5779: the page slot `slot` (0..7) shows now; slot i shows page i
    // without the mapper.
    uint32_t megaDrivePage(uint32_t slot) const { return mdPages_[slot % kMdSlots]; }
    // Codemasters: the bank slot `slot` (0..2) shows now.
    uint32_t codemastersBank(uint32_t slot) const { return smsSlots_[slot % kSmsSlots]; }
    // The Master System RAM control last written to 0xFFFC (0 at power-on).
    uint8_t smsRamControl() const { return smsRamControl_; }
    // The Mega Drive register at 0xA130F1 (0 at power-on, unless the
    // cartridge starts with its RAM mapped).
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
    // The ROM offset a Mega Drive byte address below kMdBusSize shows.
    uint64_t megaDriveRomOffset(uint64_t address) const;
    // What the Mega Drive bus shows at `address` where no save answers.
    uint8_t megaDriveRomByte(uint64_t address) const;
    void readMegaDriveRom(uint64_t offset, uint8_t *destination, size_t count) const;
    uint32_t smsBankCount() const;
    uint64_t smsRamIndex(uint32_t address) const;
    void megaDriveRamWrite(uint64_t address, uint8_t value);

    Console console_;
    Mapper mapper_;
    std::vector<uint8_t> image_;
    bool openBusPastImage_;
    SaveRam saveRam_;
    MegaDriveRamWiring mdRam_;
    CartridgeEeprom eeprom_;
    int pagedBank_ = -1;
    std::array<uint32_t, kMdSlots> mdPages_{{0, 1, 2, 3, 4, 5, 6, 7}};
    std::array<uint32_t, kSmsSlots> smsSlots_{{0, 1, 0}};
    uint8_t smsRamControl_ = 0;
    uint8_t mdRamRegister_ = 0;
};

// The ignored byte of each Master System lane pair: the complement of the
// cartridge byte, so that a reader taking the wrong lane sees wrong data.
inline uint8_t laneFiller(uint8_t cartridgeByte) { return static_cast<uint8_t>(~cartridgeByte); }

}  // namespace emu
