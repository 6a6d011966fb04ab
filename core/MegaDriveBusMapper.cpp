// A Mega Drive cartridge without a mapper: the cartridge bus shows the ROM
// linearly up to 4 MiB; above, the window is not the cartridge. The save RAM
// of a cartridge above 2 MiB overlays its ROM while bit 0 of 0xA130F1 is set
// (left so by a program cut off in a save, or by a cartridge that powers up
// so): 0 is written there before the operation's first read. Nothing is
// left to put back: 0 is the ROM's mapping.
#include "core/CartridgeMapper.h"

#include "core/MegaDriveBus.h"

namespace {
class MegaDriveBusMapper : public CartridgeMapper {
public:
    using CartridgeMapper::CartridgeMapper;

    uint32_t blockSize() const override { return kMegaDriveBusSize; }
    uint32_t reach() const override { return kMegaDriveBusSize; }

    bool begin() override
    {
        const BusWrite romMapped = mapRomOverSaveRam();
        return port_.write(&romMapped, 1);
    }

    bool read(uint32_t offset, uint8_t *into, uint32_t length) override
    {
        return offset + uint64_t(length) <= kMegaDriveBusSize && port_.readWindow(offset, into, length);
    }
};
}   // namespace

std::unique_ptr<CartridgeMapper> makeMegaDriveBusMapper(MapperPort &port)
{
    return std::make_unique<MegaDriveBusMapper>(port);
}
