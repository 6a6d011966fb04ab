// Fuzz target: the reader of lists of known dumps on any bytes. A list that
// loads answers lookups only with entries of the size and CRC-32 asked for,
// a good entry before a bad one and a full match before one whose SHA-1
// differs; one that does not load says where, under the name it was given,
// and a failed load leaves the list as it was. No list whose DTD declares
// entities loads.
#include "FuzzChecks.h"

#include "core/KnownDumps.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const QString sourceName = QStringLiteral("fuzz.dat");

bool load(KnownDumpList &list, const uint8_t *data, size_t size)
{
    // A copy of its own: QByteArray::fromRawData would leave it without the
    // terminating zero some of Qt's code expects.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString error;
    const bool ok = list.loadFromData(bytes, sourceName, &error);
    require(ok || error.startsWith(sourceName + QLatin1Char(':')));
    return ok;
}

// Whether the XML before its first element has a DTD that declares
// entities, as Qt's reader sees it.
bool declaresEntities(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return false;
        if (token == QXmlStreamReader::DTD)
            return !xml.entityDeclarations().isEmpty();
    }
    return false;
}

bool sha1Matches(const KnownDump *dump, const QByteArray &sha1)
{
    return dump->sha1.isEmpty() || sha1.isEmpty() || dump->sha1 == sha1;
}

void requireLookups(const KnownDumpList &list, quint32 size, quint32 crc32, const QByteArray &sha1)
{
    const QVector<const KnownDump *> found = list.find(size, crc32);
    bool goodMatch = false, badMatch = false, goodDiffers = false;
    for (const KnownDump *dump : found) {
        require(dump->size == size && dump->crc32 == crc32);
        require(dump->sha1.isEmpty() || dump->sha1.size() == 20);
        const bool matches = sha1Matches(dump, sha1);
        goodMatch = goodMatch || (matches && !dump->bad);
        badMatch = badMatch || (matches && dump->bad);
        goodDiffers = goodDiffers || (!matches && !dump->bad);
    }
    const KnownDumpMatch match = findKnownDump({&list, &list}, size, crc32, sha1);
    if (!match.dump) {
        require(found.isEmpty() && !match.sha1Differs && match.listName.isEmpty());
        return;
    }
    require(found.contains(match.dump) && match.listName == list.name());
    // The first of the best kind: a good match, a bad match, a good entry
    // whose SHA-1 differs, a bad one.
    require(match.sha1Differs == !sha1Matches(match.dump, sha1));
    if (goodMatch)
        require(!match.sha1Differs && !match.dump->bad);
    else if (badMatch)
        require(!match.sha1Differs && match.dump->bad);
    else
        require(match.sha1Differs && match.dump->bad == !goodDiffers);
    for (const KnownDump *dump : found) {
        if (dump == match.dump)
            break;
        require(dump->bad != match.dump->bad || sha1Matches(dump, sha1) != sha1Matches(match.dump, sha1));
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KnownDumpList list;
    const bool loaded = load(list, data, size);
    if (loaded)
        require(!declaresEntities(QByteArray(reinterpret_cast<const char *>(data), int(size))));
    if (loaded) {
        require(list.size() >= 0 && list.size() <= KnownDumpList::maxEntries);
        require(!list.name().isEmpty());
    } else {
        require(list.size() == 0);
    }

    // The seed corpus's values, and a size, CRC-32 and SHA-1 from the input's end.
    quint32 tail[2] = {0, 0};
    if (size >= sizeof tail)
        std::memcpy(tail, data + size - sizeof tail, sizeof tail);
    const QByteArray sha1 = size >= 20 ? QByteArray(reinterpret_cast<const char *>(data), 20) : QByteArray();
    requireLookups(list, 262144, 0x89abcdef, QByteArray());
    requireLookups(list, 131072, 0x0000abcd, QByteArray(20, '\x01'));
    requireLookups(list, 1, 1, QByteArray(20, '\x01'));
    requireLookups(list, tail[0] % (KnownDumpList::maxRomSize + 1), tail[1], sha1);

    // Loading the input without its last bytes into the same list either
    // replaces it or, failing, keeps it whole.
    const int before = list.size();
    const QString nameBefore = list.name();
    const std::vector<uint8_t> shortened = shortenedCopy(data, size);
    if (!load(list, shortened.data(), shortened.size()))
        require(list.size() == before && list.name() == nameBefore);
    return 0;
}
