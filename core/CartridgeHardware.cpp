/*
 * Turns a cartridge's mapper and save memory into translated display lines, and converts save
 * types to and from fixed, untranslated names. A new save type needs its own case in
 * hardwareLines() and in both name functions, which hold their tables separately.
 */
#include "core/CartridgeHardware.h"

#include <QCoreApplication>

#include "core/VisibleText.h"

namespace {
// Free functions have no tr() of their own, so the context is given here; translations are looked
// up under exactly this name.
QString tr(const char *text)
{
    return QCoreApplication::translate("CartridgeHardware", text);
}

// "8 KiB" from whole KiB up, "512 bytes" below.
QString sizeText(uint32_t bytes)
{
    // 8192 gives "8 KiB"; 1536 leaves a remainder of 512 and stays "1536 bytes".
    if (bytes >= 1024 && bytes % 1024 == 0)
        return tr("%1 KiB").arg(bytes / 1024);
    return tr("%1 bytes").arg(bytes);
}
}   // namespace

QStringList hardwareLines(const CartridgeHardware &hardware)
{
    QStringList lines;
    // The consoles' own buses need no line: every plain cartridge has them.
    if (hardware.known() && hardware.mapper != QLatin1String("none") && hardware.mapper != QLatin1String("sega"))
        lines << tr("Mapper: %1").arg(visibleText(hardware.mapper));
    // A zero saveSize means unknown, so each case then leaves the size out rather than print "0
    // bytes".
    switch (hardware.saveType) {
    case CartridgeHardware::SaveType::None:
        break;
    case CartridgeHardware::SaveType::Sram:
        lines << (hardware.saveSize ? tr("Save: %1 of battery-backed RAM").arg(sizeText(hardware.saveSize))
                                    : tr("Save: battery-backed RAM"));
        break;
    case CartridgeHardware::SaveType::Fram:
        lines << (hardware.saveSize ? tr("Save: %1 of FRAM").arg(sizeText(hardware.saveSize)) : tr("Save: FRAM"));
        break;
    case CartridgeHardware::SaveType::Eeprom:
        lines << (hardware.saveSize ? tr("Save: %1 serial EEPROM").arg(sizeText(hardware.saveSize))
                                    : tr("Save: serial EEPROM"));
        break;
    }
    return lines;
}

QString saveTypeName(CartridgeHardware::SaveType type)
{
    switch (type) {
    case CartridgeHardware::SaveType::Sram:
        return QStringLiteral("sram");
    case CartridgeHardware::SaveType::Fram:
        return QStringLiteral("fram");
    case CartridgeHardware::SaveType::Eeprom:
        return QStringLiteral("eeprom");
    case CartridgeHardware::SaveType::None:
        break;
    }
    // None ends here as a null string, which saveTypeFromName() turns back into None.
    return {};
}

CartridgeHardware::SaveType saveTypeFromName(const QString &name)
{
    // The comparison is case-sensitive: "SRAM" falls through to None.
    if (name == QLatin1String("sram"))
        return CartridgeHardware::SaveType::Sram;
    if (name == QLatin1String("fram"))
        return CartridgeHardware::SaveType::Fram;
    if (name == QLatin1String("eeprom"))
        return CartridgeHardware::SaveType::Eeprom;
    return CartridgeHardware::SaveType::None;
}
