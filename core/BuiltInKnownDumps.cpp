/*
 * Searches a constant table in place, by size and CRC-32 with a binary search or by serial with a
 * scan of the rows. Only the rows that match are converted to KnownDump. The binary search needs
 * the rows in ascending sortKey order; in another order it would miss entries.
 */
#include "core/BuiltInKnownDumps.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

#include "core/CartridgeHardware.h"
#include "core/KnownDumps.h"

namespace {
uint64_t sortKey(uint32_t size, uint32_t crc32)
{
    // The size fills the upper half, so it orders first and the CRC-32 breaks ties. It is widened
    // before the shift, as a 32-bit value cannot be shifted by 32.
    return (uint64_t(size) << 32) | crc32;
}

// Whether the space-separated `keys` hold `key` as a whole word.
bool holdsKey(const char *keys, const QByteArray &key)
{
    const size_t length = size_t(key.size());
    // A hit inside a longer word is passed over and the search goes on one character later: "12"
    // in "123 12" fails at 0 and matches at 4. The key must not be empty, or the search could step
    // past the terminator.
    for (const char *at = std::strstr(keys, key.constData()); at; at = std::strstr(at + 1, key.constData())) {
        const bool starts = at == keys || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}
}   // namespace

QString BuiltInKnownDumps::name() const
{
    return QCoreApplication::translate("BuiltInKnownDumps", "built-in: software list %1").arg(version());
}

QString BuiltInKnownDumps::version() const
{
    return QString::fromLatin1(version_);
}

KnownDump BuiltInKnownDumps::knownDump(const BuiltInDump &row)
{
    KnownDump dump;
    dump.name = QString::fromUtf8(row.description);
    dump.size = row.size;
    dump.crc32 = row.crc32;
    dump.sha1 = QByteArray::fromHex(row.sha1);
    dump.bad = row.bad != 0;
    dump.year = QString::fromUtf8(row.year);
    dump.publisher = QString::fromUtf8(row.publisher);
    dump.serial = QString::fromUtf8(row.serial);
    dump.hardware.slot = QString::fromUtf8(row.slot);
    dump.hardware.mapper = QString::fromUtf8(row.mapper);
    dump.hardware.saveType = saveTypeFromName(QString::fromLatin1(row.saveType));
    dump.hardware.saveSize = row.saveSize;
    return dump;
}

std::vector<KnownDump> BuiltInKnownDumps::find(uint32_t size, uint32_t crc32) const
{
    const uint64_t wanted = sortKey(size, crc32);
    const BuiltInDump *end = rows_ + count_;
    const BuiltInDump *first = std::lower_bound(
        rows_, end, wanted, [](const BuiltInDump &row, uint64_t key) { return sortKey(row.size, row.crc32) < key; });
    std::vector<KnownDump> found;
    // Rows with equal size and CRC-32 lie next to each other, so the run ends at the first
    // different key.
    for (const BuiltInDump *row = first; row != end && sortKey(row->size, row->crc32) == wanted; ++row)
        found.push_back(knownDump(*row));
    return found;
}

std::vector<KnownDump> BuiltInKnownDumps::findBySerial(const QStringList &keys) const
{
    std::vector<KnownDump> found;
    for (const QString &key : keys) {
        const QByteArray wanted = key.toUtf8();
        // A key with a space could match across two neighbouring words.
        if (wanted.isEmpty() || wanted.contains(' '))
            continue;
        for (size_t i = 0; i < count_; ++i) {
            if (holdsKey(rows_[i].serialKeys, wanted))
                found.push_back(knownDump(rows_[i]));
        }
        if (!found.empty())
            break;   // the first key that selects anything
    }
    return found;
}
