// Cartridges learned from dumps that a list of known dumps verified: their
// 8 KiB key, name and size, so that the next Info names a cartridge that the
// built-in table does not know. A plain text file in the user's data folder
// (Harix/harix-dumper/learned-cartridges.txt), one row a line:
//   console key ("md") <TAB> key (8 hex digits) <TAB> size in bytes <TAB> name
// The file is outside input: rows that do not read are passed over, and kept
// as they are when a learn rewrites the file. A row of a console this build
// does not know reads, and matches nothing.
//
// Several programs may learn at once (the window and harix-dump): a learn
// holds an exclusive lock on learned-cartridges.lock beside the file while it
// reads and rewrites it, and a read holds a shared one, so no learn loses
// another's row.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>


struct LearnedCartridge {
    QString console;   // the console profile's key
    quint32 key = 0;
    quint32 size = 0;
    QString name;
};

// Bounds: a file above maxLearnedFileBytes is neither read nor rewritten, and
// a learn waits at most learnLockWaitMs for another program's learn to end.
constexpr qint64 maxLearnedFileBytes = 16 * 1024 * 1024;
constexpr int learnLockWaitMs = 2000;

QString learnedCartridgesPath();
// One line of the file; nullopt when it does not read as a row.
std::optional<LearnedCartridge> parseLearnedRow(const QString &line);

// The first row of that console and key in the file's text whose size is at
// most `maxSize` (0: any size); a row above it could be no cartridge of that
// console, so it is passed over.
std::optional<LearnedCartridge> findLearnedRow(const QByteArray &text, const QString &console, quint32 key,
                                               quint32 maxSize = 0);
// The file's text with `cartridge` learned: the first row of the same console
// and key replaced in place, later ones of them dropped, or the row added at
// the end when there is none. Every other line stays byte for byte, in its
// place; the text ends with a line break. The name is put on one line
// (control characters become spaces, blanks at its ends go). Nullopt when
// the cartridge cannot be a row: no console key, a size of 0, or no name.
std::optional<QByteArray> withLearnedRow(const QByteArray &text, const LearnedCartridge &cartridge);

// The row of the file, as findLearnedRow; nullopt too when the file cannot be
// read (missing, not a regular file, above maxLearnedFileBytes).
std::optional<LearnedCartridge> findLearnedCartridge(const QString &console, quint32 key, quint32 maxSize = 0);
// Adds the row, or replaces the one of the same console and key. False, with
// the reason in `error`, when the cartridge cannot be a row, another learn
// holds the lock longer than learnLockWaitMs, or the file cannot be read or
// written, or is (or would grow) above maxLearnedFileBytes; the file is then
// left as it was.
bool rememberLearnedCartridge(const LearnedCartridge &cartridge, QString *error = nullptr);
