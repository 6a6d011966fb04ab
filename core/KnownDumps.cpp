#include "core/KnownDumps.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

#include "core/KnownDumpFields.h"
#include "core/OutsideFile.h"
#include "core/SoftwareList.h"

namespace {

quint64 indexKey(quint32 size, quint32 crc32)
{
    return (quint64(size) << 32) | crc32;
}

}   // namespace

bool KnownDumpList::load(const QString &path, QString *error)
{
    // Read whole first, with a bound: a FIFO, a device or a huge file is
    // refused before the parser sees a byte.
    QByteArray bytes;
    if (!readOutsideFile(path, maxFileBytes, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    return read(xml, path, error);
}

bool KnownDumpList::loadFromData(const QByteArray &xml, const QString &sourceName, QString *error)
{
    QXmlStreamReader reader(xml);
    return read(reader, sourceName, error);
}

// One pass over the tokens, tracking the depth instead of recursing: the
// root <datafile>, its <header> (name, version) and its <game> or <machine>
// elements with their <description> and <rom> children. Anything else is
// skipped. A list whose DTD declares entities is refused when the DTD is
// reported, before any reference to them is expanded: Logiqx lists declare
// none, and a few declared entities referenced many times can make a small
// file expand to a huge text.
bool KnownDumpList::read(QXmlStreamReader &xml, const QString &sourceName, QString *error)
{
    const auto fail = [&](const QString &what) {
        if (error)
            *error = sourceName + QLatin1Char(':') + QString::number(xml.lineNumber()) + QStringLiteral(": ") + what;
        return false;
    };

    enum class Section { Other, Header, Game };
    Section section = Section::Other;
    int depth = 0;
    QString listName;
    QString listVersion;
    std::vector<KnownDump> entries;
    size_t gameFirst = 0;   // the current game's first entry
    QString gameName;
    QString gameDescription;
    QString gameFirstRomName;
    SoftwareListCounts counts;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // The text check also catches parameter entities and
            // declarations the reader does not list.
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(QLatin1String("<!ENTITY")))
                return fail(QStringLiteral("the list declares entities in its DTD; such lists are not read"));
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && section == Section::Game) {
                // The game's name, known only now: the description may follow the roms.
                QString name = gameName;
                if (name.isEmpty())
                    name = gameDescription.trimmed();
                if (name.isEmpty())
                    name = gameFirstRomName;
                for (size_t i = gameFirst; i < entries.size(); ++i)
                    entries[i].name = name;
            }
            if (depth == 2)
                section = Section::Other;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;

        ++depth;
        const QStringRef tag = xml.name();
        if (depth == 1) {
            if (tag == QLatin1String("softwarelist")) {
                // A software list: its own reader takes the rest of the file.
                QString what;
                if (!readSoftwareList(xml, &entries, &listName, &what, &counts))
                    return fail(what);
                break;
            }
            if (tag != QLatin1String("datafile"))
                return fail(QStringLiteral("not a list of known dumps: the root element is <") + tag.toString()
                            + QStringLiteral(">, not <datafile> or <softwarelist>"));
        } else if (depth == 2) {
            if (tag == QLatin1String("header")) {
                section = Section::Header;
            } else if (tag == QLatin1String("game") || tag == QLatin1String("machine")) {
                section = Section::Game;
                gameFirst = entries.size();
                gameName = xml.attributes().value(QLatin1String("name")).toString();
                gameDescription.clear();
                gameFirstRomName.clear();
            } else {
                section = Section::Other;
            }
        } else if (depth == 3 && section == Section::Header) {
            // readElementText stops at the element's end, which the loop then never sees.
            if (tag == QLatin1String("name")) {
                listName = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            } else if (tag == QLatin1String("version")) {
                listVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            }
        } else if (depth == 3 && section == Section::Game) {
            if (tag == QLatin1String("description")) {
                gameDescription = xml.readElementText(QXmlStreamReader::SkipChildElements);
                --depth;
            } else if (tag == QLatin1String("rom")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // A ROM nobody has dumped has no hashes to match; a bad dump
                // is kept, so that a copy of it is told as known and bad.
                const QStringRef status = attributes.value(QLatin1String("status"));
                if (status == QLatin1String("nodump"))
                    continue;
                const bool bad = status == QLatin1String("baddump");
                const QStringRef romName = attributes.value(QLatin1String("name"));
                const QString rom = QStringLiteral("rom ") + quotedValue(romName);
                if (!attributes.hasAttribute(QLatin1String("size")))
                    return fail(rom + QStringLiteral(" has no size"));
                if (!attributes.hasAttribute(QLatin1String("crc")))
                    return fail(rom + QStringLiteral(" has no crc"));
                const QStringRef sizeText = attributes.value(QLatin1String("size"));
                const std::optional<quint32> size = parseByteCount(sizeText, maxRomSize);
                if (!size)
                    return fail(rom + QStringLiteral(": size ") + quotedValue(sizeText)
                                + QStringLiteral(" is not a decimal number of bytes up to ")
                                + QString::number(maxRomSize));
                const QStringRef crcText = attributes.value(QLatin1String("crc"));
                const std::optional<quint32> crc = parseCrc32Text(crcText);
                if (!crc)
                    return fail(rom + QStringLiteral(": crc ") + quotedValue(crcText)
                                + QStringLiteral(" is not a CRC-32 (1 to 8 hexadecimal digits)"));
                QByteArray sha1;
                if (attributes.hasAttribute(QLatin1String("sha1"))) {
                    const QStringRef sha1Text = attributes.value(QLatin1String("sha1"));
                    const std::optional<QByteArray> parsed = parseSha1Text(sha1Text);
                    if (!parsed)
                        return fail(rom + QStringLiteral(": sha1 ") + quotedValue(sha1Text)
                                    + QStringLiteral(" is not a SHA-1 (40 hexadecimal digits)"));
                    sha1 = *parsed;
                }
                if (entries.size() >= size_t(maxEntries))
                    return fail(QStringLiteral("more than %1 roms").arg(maxEntries));
                if (gameFirstRomName.isEmpty())
                    gameFirstRomName = romName.toString();
                KnownDump dump;
                dump.size = *size;
                dump.crc32 = *crc;
                dump.sha1 = sha1;
                dump.bad = bad;
                entries.push_back(dump);
            }
        }
    }
    if (xml.hasError())
        return fail(xml.errorString());

    // Entries of one size and CRC-32 lie side by side, in the list's order.
    std::stable_sort(entries.begin(), entries.end(), [](const KnownDump &a, const KnownDump &b) {
        return indexKey(a.size, a.crc32) < indexKey(b.size, b.crc32);
    });
    QHash<quint64, Range> index;
    index.reserve(int(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const quint64 key = indexKey(entries[i].size, entries[i].crc32);
        if (i > 0 && key == indexKey(entries[i - 1].size, entries[i - 1].crc32))
            ++index[key].count;
        else
            index.insert(key, Range{int(i), 1});
    }

    m_name = listName.isEmpty() ? QFileInfo(sourceName).completeBaseName() : listName;
    m_version = listVersion;
    m_counts = counts;
    m_entries = std::move(entries);
    m_index = std::move(index);
    return true;
}

QString KnownDumpList::name() const
{
    return m_name;
}

QString KnownDumpList::version() const
{
    return m_version;
}

int KnownDumpList::size() const
{
    return int(m_entries.size());
}

QVector<const KnownDump *> KnownDumpList::find(quint32 size, quint32 crc32) const
{
    QVector<const KnownDump *> found;
    const auto it = m_index.constFind(indexKey(size, crc32));
    if (it == m_index.constEnd())
        return found;
    found.reserve(it->count);
    for (int i = 0; i < it->count; ++i)
        found.append(&m_entries[size_t(it->first + i)]);
    return found;
}

KnownDumpMatch findKnownDump(const QVector<const KnownDumpList *> &lists, quint32 size, quint32 crc32,
                             const QByteArray &sha1)
{
    QVector<KnownDumpCandidates> found;
    for (const KnownDumpList *list : lists) {
        if (list)
            found.append(KnownDumpCandidates{list->find(size, crc32), list->name(), list->version()});
    }
    return pickKnownDump(found, sha1);
}

KnownDumpMatch pickKnownDump(const QVector<KnownDumpCandidates> &lists, const QByteArray &sha1)
{
    KnownDumpMatch bad;            // the first full match that is bad
    KnownDumpMatch differs;        // the first size and CRC-32 match whose SHA-1 differs, not bad
    KnownDumpMatch badDiffers;     // the same, bad
    for (const KnownDumpCandidates &list : lists) {
        for (const KnownDump *dump : list.dumps) {
            const bool sha1Differs = !dump->sha1.isEmpty() && !sha1.isEmpty() && dump->sha1 != sha1;
            if (!sha1Differs && !dump->bad)
                return KnownDumpMatch{dump, list.listName, false, list.listVersion};
            KnownDumpMatch &slot = !sha1Differs ? bad : dump->bad ? badDiffers : differs;
            if (!slot.dump)
                slot = KnownDumpMatch{dump, list.listName, sha1Differs, list.listVersion};
        }
    }
    if (bad.dump)
        return bad;
    return differs.dump ? differs : badDiffers;
}
