/*
 * Offers the two ways of reaching a cartridge's ROM and picks one from the header read through a
 * port.
 */
#include "md/MdMappers.h"

#include <array>

#include "cartridge/CartridgeMapperHeaders.h"
#include "cartridge/MegaDriveHeader.h"
#include "core/CartridgeMapper.h"

QVector<MapperOption> mdMappers()
{
    // Order matters: the values in mdMmcTypes are positions in this list, 0 for "none" and 1 for
    // "ssf2".
    return {{QStringLiteral("none"), QStringLiteral("none"), makeMegaDriveBusMapper},
            {QStringLiteral("ssf2"), QStringLiteral("Sega 315-5779"), makeSega315_5779Mapper}};
}

QString mdMapperAsked(MapperPort &port)
{
    // The header lies at 0x100-0x1FF, in page 0, which slot 0 always shows.
    std::array<uint8_t, 1024> start{};
    // A failed read answers the same empty string as a header that asks for nothing.
    if (!port.readWindow(0, start.data(), uint32_t(start.size())))
        return QString();
    const std::optional<MegaDriveHeader> header = parseMegaDriveHeader(start.data(), start.size());
    return header && megaDriveHeaderAsksFor315_5779(*header) ? QStringLiteral("ssf2") : QString();
}
