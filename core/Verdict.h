// Whether a ROM is a known-good dump: found in a loaded list (size, CRC-32,
// and SHA-1 where the list has it), or in the console's built-in table, and
// the line that tells it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class KnownDumpList;

struct Verdict {
    QString name;     // the known dump's name; empty when none matched
    QString source;   // the list's name, or "built-in table"
    bool listed = false;   // found in a list of known dumps (not the table)
    QString line;     // "Verified: ..." or "Not verified: ..."
    QByteArray sha1;  // the ROM's SHA-1, hexadecimal
};

// `builtIn` names a table row that knows the whole ROM (size, CRC-32), or is
// empty when the console's table cannot tell whole ROMs apart.
using BuiltInLookup = std::function<QString(uint32_t size, uint32_t crc32)>;

// `sha1` is the ROM's SHA-1 (20 bytes).
Verdict judgeDump(const QVector<std::shared_ptr<const KnownDumpList>> &lists, size_t size, uint32_t crc32,
                  const QByteArray &sha1, const BuiltInLookup &builtIn);

// The SHA-1 (20 bytes) of `size` bytes at `data`, for a ROM already whole.
QByteArray sha1Of(const uint8_t *data, size_t size);
