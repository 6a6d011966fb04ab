// The Sega 315-5779 mapper of Mega Drive cartridges above 4 MiB (Super Street
// Fighter II, and "SEGA SSF" homebrew): a write to 0xA130F3, 0xA130F5, ...
// 0xA130FF selects the 512 KiB page that slot 1 ... 7 (0x080000-0x3FFFFF)
// shows; slot 0 always shows page 0; at power-on slot i shows page i. An
// operation begins by setting every slot to its power-on page (and 0xA130F1
// to the ROM, as on every Mega Drive cartridge), reads pages 0-6 where they
// are, and the pages from 7 on through slot 7; it ends by putting the
// power-on pages back.
#include "core/CartridgeMapper.h"

#include <vector>

#include "core/MegaDriveBus.h"

namespace {
constexpr uint32_t kPage = 0x80000;
constexpr uint32_t kSlots = 8;
constexpr uint32_t kPagedSlot = kSlots - 1;
constexpr uint32_t kPages = 64;   // the register's six bits

// The register of slot k: the odd byte 0xA130F1 + 2k, written as a word.
constexpr uint32_t slotRegister(uint32_t slot)
{
    return kMegaDriveRamRegister + 2 * slot;
}

std::vector<BusWrite> powerOnPages()
{
    std::vector<BusWrite> writes;
    for (uint32_t slot = 1; slot < kSlots; ++slot)
        writes.push_back({slotRegister(slot), static_cast<uint16_t>(slot)});
    return writes;
}

class Sega315_5779Mapper : public CartridgeMapper {
public:
    using CartridgeMapper::CartridgeMapper;

    uint32_t blockSize() const override { return kPage; }
    uint32_t reach() const override { return kPages * kPage; }

    bool begin() override
    {
        std::vector<BusWrite> writes{mapRomOverSaveRam()};
        const std::vector<BusWrite> pages = powerOnPages();
        writes.insert(writes.end(), pages.begin(), pages.end());
        return setPowerOn(writes);
    }

    bool read(uint32_t offset, uint8_t *into, uint32_t length) override
    {
        const uint32_t page = offset / kPage;
        selectionFailed_ = false;
        if (page >= kPages)
            return false;
        if (page < kPagedSlot && slotsAtPowerOn_)
            return port_.readWindow(offset, into, length);
        if (int(page) != slot7_) {
            slot7_ = -1;
            const BusWrite selection{slotRegister(kPagedSlot), static_cast<uint16_t>(page)};
            if (!select(&selection, 1))
                return false;
            slot7_ = int(page);
        }
        return port_.readWindow(kPagedSlot * kPage + offset % kPage, into, length);
    }

    bool restore() override { return setPowerOn(powerOnPages()); }
    bool restores() const override { return true; }

private:
    bool setPowerOn(const std::vector<BusWrite> &writes)
    {
        slot7_ = -1;
        slotsAtPowerOn_ = false;
        if (!port_.write(writes.data(), writes.size()))
            return false;
        slot7_ = kPagedSlot;
        slotsAtPowerOn_ = true;
        return true;
    }

    // Whether slots 1-6 show pages 1-6, as writes of ours set them; unknown,
    // every page is read through slot 7.
    bool slotsAtPowerOn_ = false;
    // The page slot 7 shows, where a write of ours set it; -1: not known.
    int slot7_ = -1;
};
}   // namespace

std::unique_ptr<CartridgeMapper> makeSega315_5779Mapper(MapperPort &port)
{
    return std::make_unique<Sega315_5779Mapper>(port);
}
