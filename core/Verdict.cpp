/*
 * Turns a ROM's size, CRC-32 and SHA-1 into a verdict and the line that tells it. judgeDump
 * gathers candidates from every list given, in order of precedence, and pickKnownDump chooses
 * among them. The lookup function is asked only when that yields no entry at all, so a bad or
 * differing entry is never overruled by it.
 */
#include "core/Verdict.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include "core/BuiltInKnownDumps.h"
#include "core/KnownDumps.h"
#include "core/VisibleText.h"

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Verdict", text);
}
}   // namespace

QByteArray sha1Of(const uint8_t *data, size_t size)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(reinterpret_cast<const char *>(data), int(size));
    return hash.result();
}

Verdict judgeDump(const QVector<std::shared_ptr<const KnownDumpList>> &lists, size_t size, uint32_t crc32,
                  const QByteArray &sha1, const BuiltInLookup &builtIn, const BuiltInKnownDumps *builtInList)
{
    Verdict verdict;
    verdict.sha1 = sha1.toHex();

    // The user's lists first, then the built-in list, then the built-in table.
    QVector<KnownDumpCandidates> found;
    for (const std::shared_ptr<const KnownDumpList> &list : lists) {
        if (list)
            found.append(KnownDumpCandidates{list->find(quint32(size), crc32), list->name(), list->version()});
    }
    // Holds the entries for the rest of the function: the candidates below, and so possibly the
    // match, point into this vector.
    const std::vector<KnownDump> builtInFound =
        builtInList ? builtInList->find(uint32_t(size), crc32) : std::vector<KnownDump>();
    if (builtInList) {
        KnownDumpCandidates candidates{{}, builtInList->name(), builtInList->version()};
        for (const KnownDump &dump : builtInFound)
            candidates.dumps.append(&dump);
        // Added even with no matching dump: a non-empty `found` later means that a list was
        // loaded, which decides between the two "Not verified" lines at the end.
        found.append(candidates);
    }
    const KnownDumpMatch match = pickKnownDump(found, sha1);
    if (match.dump && !match.sha1Differs && !match.dump->bad) {
        verdict.name = match.dump->name;
        verdict.source = match.listName;
        verdict.sourceVersion = match.listVersion;
        verdict.listed = true;
        verdict.hardware = match.dump->hardware;
    } else if (match.dump) {
        // Neither verifies: the name stays empty, and nothing is learned.
        // One arg() for both outside texts, so a "%1" inside a name stays.
        verdict.knownBad = !match.sha1Differs;
        verdict.sha1Differs = match.sha1Differs;
        const QString shown = match.sha1Differs
                                  ? tr("Not verified: CRC-32 and size match %1 [%2], but the SHA-1 differs.")
                                  : tr("Known bad dump: %1 [%2]");
        verdict.line = shown.arg(visibleText(match.dump->name), visibleText(match.listName));
        return verdict;
    } else if (builtIn) {
        // Matched on size and CRC-32 alone, so `listed` stays false and the hardware stays at its
        // default.
        verdict.name = builtIn(uint32_t(size), crc32);
        if (!verdict.name.isEmpty())
            verdict.source = tr("built-in table");
    }
    // The stored name stays raw; only the displayed line carries escapes.
    if (!verdict.name.isEmpty())
        verdict.line = tr("Verified: %1 [%2]").arg(visibleText(verdict.name), visibleText(verdict.source));
    else if (!found.isEmpty() || builtIn)
        verdict.line = tr("Not verified: no known dump has CRC-32 0x%1 and size %2.").arg(crc32, 0, 16).arg(size);
    else
        verdict.line = tr("Not verified: no list of known dumps is loaded.");
    return verdict;
}
