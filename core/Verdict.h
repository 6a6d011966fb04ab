// Whether a ROM is a known-good dump: found in a loaded list (size, CRC-32,
// and SHA-1 where the list has it), or in the console's built-in table, and
// the line that tells it. A list may instead know the ROM as a bad dump, or
// know a ROM of its size and CRC-32 whose SHA-1 differs: neither verifies.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/CartridgeHardware.h"

class BuiltInKnownDumps;
class KnownDumpList;

struct Verdict {
    QString name;     // the name of the known dump that verifies this ROM; empty when none does
    QString source;   // its list's name, or "built-in table"; empty when none verifies
    QString sourceVersion;   // its list's version (empty when the list gives none)
    bool listed = false;   // verified by a list of known dumps (not the table)
    bool knownBad = false; // a list knows this very ROM as a bad dump
    bool sha1Differs = false;   // a list knows a ROM of its size and CRC-32 whose SHA-1 differs
    QString line;     // "Verified: ...", "Known bad dump: ..." or "Not verified: ..."
    // What the verifying entry says the cartridge holds, where its list
    // tells (a software list); unknown otherwise.
    CartridgeHardware hardware;
    QByteArray sha1;  // the ROM's SHA-1, hexadecimal
};

// `builtIn` names a table row that knows the whole ROM (size, CRC-32), or is
// empty when the console's table cannot tell whole ROMs apart.
using BuiltInLookup = std::function<QString(uint32_t size, uint32_t crc32)>;

// `sha1` is the ROM's SHA-1 (20 bytes). The lists come first, the user's
// in their order and then the built-in list (`builtInList`, where the
// console has one): a good entry verifies ("Verified: NAME [LIST]"); else a
// bad entry tells the ROM bad ("Known bad dump: NAME [LIST]"); else an entry
// of the same size and CRC-32 whose SHA-1 differs says so ("Not verified:
// CRC-32 and size match NAME [LIST], but the SHA-1 differs."); else the
// built-in table may verify.
Verdict judgeDump(const QVector<std::shared_ptr<const KnownDumpList>> &lists, size_t size, uint32_t crc32,
                  const QByteArray &sha1, const BuiltInLookup &builtIn,
                  const BuiltInKnownDumps *builtInList = nullptr);

// The SHA-1 (20 bytes) of `size` bytes at `data`, for a ROM already whole.
QByteArray sha1Of(const uint8_t *data, size_t size);
