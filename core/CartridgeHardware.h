// What a cartridge holds besides its ROM, as a software list names it: the
// mapper that pages its ROM and the memory that keeps its save. Info and a
// dump that identify a cartridge pass it on; the panel, Read SRAM and the
// mappers read it.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

struct CartridgeHardware {
    enum class SaveType { None, Sram, Fram, Eeprom };
    // Which data lines of a 16-bit bus carry an 8-bit save. Software lists
    // do not say (the Mega Drive header does): Unknown unless told.
    enum class ByteLane { Unknown, Odd, Even, Both };

    // The list's own name of the board ("rom_sram", "rom_nbajamte",
    // "codemasters"); empty when the list names none.
    QString slot;
    // How the ROM is paged: "none" (the Mega Drive's linear bus), "sega"
    // (the Master System's Sega mapper), "ssf2" (315-5779), "codemasters",
    // or another board's name as the list spells it without "rom_".
    QString mapper;
    SaveType saveType = SaveType::None;
    uint32_t saveSize = 0;   // bytes of save memory; 0 when none, or unknown
    ByteLane byteLane = ByteLane::Unknown;

    // Whether anything is known: a list entry gives at least the mapper.
    bool known() const { return !mapper.isEmpty(); }
    bool operator==(const CartridgeHardware &other) const
    {
        return slot == other.slot && mapper == other.mapper && saveType == other.saveType &&
               saveSize == other.saveSize && byteLane == other.byteLane;
    }
    bool operator!=(const CartridgeHardware &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(CartridgeHardware)

// How Info tells it: "Mapper: ..." where the cartridge pages its ROM, and
// "Save: 8 KiB of battery-backed RAM" (or FRAM, or a serial EEPROM) where it
// keeps a save.
QStringList hardwareLines(const CartridgeHardware &hardware);

// "save_type" names for the command line and the data files: "", "sram",
// "fram", "eeprom"; and back (an unknown name is None).
QString saveTypeName(CartridgeHardware::SaveType type);
CartridgeHardware::SaveType saveTypeFromName(const QString &name);
