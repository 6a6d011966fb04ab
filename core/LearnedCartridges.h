// Cartridges learned from dumps that a list of known dumps verified: their
// 8 KiB key, name and size, so that the next Info names a cartridge that the
// built-in table does not know. A plain text file in the user's data folder
// (Harix/harix-dumper/learned-cartridges.txt), one row a line:
//   console <TAB> key (8 hex digits) <TAB> size in bytes <TAB> name
// The file is outside input: rows that do not read are passed over.
#pragma once

#include <QString>

#include <optional>

#include "core/ConsoleType.h"

struct LearnedCartridge {
    ConsoleType console = CONSOLE_MD;
    quint32 key = 0;
    quint32 size = 0;
    QString name;
};

QString learnedCartridgesPath();
// One line of the file; nullopt when it does not read as a row.
std::optional<LearnedCartridge> parseLearnedRow(const QString &line);
std::optional<LearnedCartridge> findLearnedCartridge(ConsoleType console, quint32 key);
// Adds the row, or replaces the one of the same console and key.
bool rememberLearnedCartridge(const LearnedCartridge &cartridge);
