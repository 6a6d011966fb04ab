// The Codemasters mapper of Master System cartridges: a write to cartridge
// address 0x0000, 0x4000 or 0x8000 selects the 16 KiB bank slot 0, 1 or 2
// shows; 0xFFFC-0xFFFF do not reach it. Reads go through slot 1, selected
// only when it shows another bank; at the end the power-on banks 0, 1, 0 are
// put back.
#include "core/CartridgeMapper.h"

namespace {
constexpr uint32_t kSlot1 = 0x4000;

class CodemastersMapper : public CartridgeMapper {
public:
    using CartridgeMapper::CartridgeMapper;

    uint32_t blockSize() const override { return kSmsBank; }
    uint32_t reach() const override { return 0x100 * kSmsBank; }

    bool read(uint32_t offset, uint8_t *into, uint32_t length) override
    {
        selectionFailed_ = false;
        const int bank = int(offset / kSmsBank);
        if (bank != slot1_) {
            // Unknown until a selection is known to have gone out.
            slot1_ = -1;
            const BusWrite selection{2 * kSlot1, static_cast<uint16_t>(bank)};
            if (!this->select(&selection, 1))
                return false;
            slot1_ = bank;
        }
        return port_.readLane(kSlot1 + offset % kSmsBank, into, length);
    }

    bool restore() override
    {
        slot1_ = -1;
        const BusWrite powerOn[] = {{0, 0}, {2 * kSlot1, 1}, {2 * 2 * kSmsBank, 0}};
        if (!port_.write(powerOn, 3))
            return false;
        slot1_ = 1;
        return true;
    }
    bool restores() const override { return true; }

private:
    int slot1_ = -1;   // the bank slot 1 shows, where a selection of ours set it
};
}   // namespace

std::unique_ptr<CartridgeMapper> makeCodemastersMapper(MapperPort &port)
{
    return std::make_unique<CodemastersMapper>(port);
}
