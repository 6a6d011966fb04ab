#include "sms/SmsMappers.h"

#include <array>

#include "cartridge/CartridgeMapperHeaders.h"
#include "core/CartridgeMapper.h"

QVector<MapperOption> smsMappers()
{
    return {{QStringLiteral("sega"), QStringLiteral("Sega"), makeSegaMapper},
            {QStringLiteral("codemasters"), QStringLiteral("Codemasters"), makeCodemastersMapper}};
}

// The Codemasters header lies at ROM 0x7FE0, in bank 1, which a Codemasters
// cartridge shows at cartridge address 0x7FE0 at power-on (slot 1, bank 1)
// and after every run of this program. Read without any command: a
// cartridge on the Sega mapper keeps today's sectors exactly.
QString smsMapperAsked(MapperPort &port)
{
    std::array<uint8_t, kCodemastersHeaderLength> header{};
    if (!port.readLane(kCodemastersHeaderOffset, header.data(), uint32_t(header.size())))
        return QString();
    return parseCodemastersHeader(header.data(), header.size()) ? QStringLiteral("codemasters") : QString();
}
