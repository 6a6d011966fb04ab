// The Master System's Sega mapper, as the dumper's contract shows it: a
// write of bank i to 0xFFFF shows ROM bank i in the window at 0x4000. Every
// read pages its bank in first, and Info's first look writes 0 to 0xFFFD,
// 0xFFFE and 0xFFFF (0xFFFF twice, one command each), so each operation
// sets every register it relies on whatever an earlier one left; there is
// nothing to put back.
#include "core/CartridgeMapper.h"

#include <initializer_list>

namespace {
constexpr uint32_t kWindow = 0x4000;
constexpr uint32_t kBankRegister = 0xFFFF;

class SegaMapper : public CartridgeMapper {
public:
    using CartridgeMapper::CartridgeMapper;

    uint32_t blockSize() const override { return kSmsBank; }
    uint32_t reach() const override { return 0x100 * kSmsBank; }

    bool read(uint32_t offset, uint8_t *into, uint32_t length) override
    {
        const BusWrite page{2 * kBankRegister, static_cast<uint16_t>(offset / kSmsBank)};
        return select(&page, 1) && port_.readLane(kWindow + offset % kSmsBank, into, length);
    }

    // A lost command shows only in what is read after it: the read goes on.
    bool readStart(uint8_t *into, uint32_t length) override
    {
        for (uint32_t address : {0xFFFDu, 0xFFFEu, kBankRegister, kBankRegister}) {
            const BusWrite zero{2 * address, 0};
            port_.write(&zero, 1);
        }
        return port_.readLane(kWindow, into, length);
    }
};
}   // namespace

std::unique_ptr<CartridgeMapper> makeSegaMapper(MapperPort &port)
{
    return std::make_unique<SegaMapper>(port);
}
