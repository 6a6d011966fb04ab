// Fuzz target: the reader of software lists (as lists of known dumps) on any
// bytes. A list that loads keeps only entries of one image, each named and
// with a board whose mapper is named, counts every <software> once (kept or
// left out for one reason), and answers lookups with its own entries; the
// keys of any serial are single words of letters, a dash and digits.
#include "FuzzChecks.h"

#include "core/KnownDumps.h"
#include "core/SoftwareList.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
void checkKeys(const QString &serial)
{
    static const QRegularExpression shape(QStringLiteral("^([A-Z]+-)?[1-9][0-9]*$"));
    for (const QString &key : serialKeys(serial))
        require(shape.match(key).hasMatch());
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkKeys(QString::fromUtf8(bytes.left(256)));

    KnownDumpList list;
    QString error;
    if (!list.loadFromData(bytes, QStringLiteral("fuzz.xml"), &error)) {
        require(error.startsWith(QStringLiteral("fuzz.xml:")) && list.size() == 0);
        return 0;
    }
    const SoftwareListCounts &counts = list.softwareListCounts();
    require(counts.kept + counts.severalChips + counts.loadedOtherwise + counts.noDump <= counts.entries);
    if (counts.entries > 0)
        require(counts.kept == list.size());
    for (const KnownDump &dump : list.entries()) {
        require(dump.size <= KnownDumpList::maxRomSize);
        require(dump.sha1.isEmpty() || dump.sha1.size() == 20);
        if (counts.entries > 0) {
            require(!dump.hardware.mapper.isEmpty());
            require(dump.hardware.saveSize <= KnownDumpList::maxRomSize);
            checkKeys(dump.serial);
        }
        bool found = false;
        for (const KnownDump *same : list.find(dump.size, dump.crc32))
            found = found || (same->name == dump.name && same->sha1 == dump.sha1);
        require(found);
    }
    return 0;
}
