// Cartridges learned from dumps that a list of known dumps verified: their
// 8 KiB key, name and size, so that the next Info names a cartridge that the
// built-in table does not know. A plain text file in the user's data folder
// (Harix/harix-dumper/learned-cartridges.txt), one row a line:
//   console key ("md") <TAB> key (8 hex digits) <TAB> size in bytes <TAB> name
// The file is outside input: rows that do not read are passed over. A row
// of a console this build does not know reads, and matches nothing.
#pragma once

#include <QString>

#include <optional>


struct LearnedCartridge {
    QString console;   // the console profile's key
    quint32 key = 0;
    quint32 size = 0;
    QString name;
};

QString learnedCartridgesPath();
// One line of the file; nullopt when it does not read as a row.
std::optional<LearnedCartridge> parseLearnedRow(const QString &line);
std::optional<LearnedCartridge> findLearnedCartridge(const QString &console, quint32 key);
// Adds the row, or replaces the one of the same console and key.
bool rememberLearnedCartridge(const LearnedCartridge &cartridge);
