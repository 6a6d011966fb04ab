/*
 * Judges a complete ROM image: judgeImage gathers the header, the checksum result, the blank and
 * repeat tests and the known-dump verdict into one DumpJudgement. The members then only reshape
 * that result, as text for the log, as facts for signals and as input for the trust level. A blank
 * image leaves early, so its verdict holds a hash and a line but no name.
 */
#include "core/DumpJudgement.h"

#include "core/ConsoleProfile.h"
#include "core/SizeShown.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("DumpJudgement", text);
}
}   // namespace

bool isBlankImage(const uint8_t *image, size_t size)
{
    // The first byte fixes the value to look for: an image starting with 0x53 is turned down
    // without a scan, and an empty one is not blank.
    if (size == 0 || (image[0] != 0xFF && image[0] != 0x00))
        return false;
    return std::all_of(image, image + size, [first = image[0]](uint8_t byte) { return byte == first; });
}

TrustFacts DumpJudgement::trustFacts(size_t size) const
{
    TrustFacts facts;
    facts.size = uint32_t(size);
    facts.blank = blank;
    facts.shownSize = repeatsFrom;
    facts.checksumMismatch = checksum.result == ChecksumCheck::Result::Mismatch;
    // At most one of the three is set: a name outranks the known-bad flag, which outranks a
    // differing SHA-1.
    if (!verdict.name.isEmpty())
        facts.knownDump = verdict.line;
    else if (verdict.knownBad)
        facts.knownBadDump = verdict.line;
    else if (verdict.sha1Differs)
        facts.sha1Differs = verdict.line;
    return facts;
}

QStringList DumpJudgement::lines() const
{
    QStringList shown = checksumLines(checksum);
    if (checksum.result == ChecksumCheck::Result::Mismatch && !verdict.name.isEmpty())
        shown << tr("Header checksum: the known dump carries the same mismatch.");
    return shown << verdict.line;
}

QVariantMap DumpJudgement::headerFacts() const
{
    if (!header.found)
        return {};
    // The :: picks the free function; unqualified, the name would find this member, which takes no
    // argument.
    QVariantMap facts = ::headerFacts(header);
    facts.insert(QStringLiteral("checksum_ok"), checksum.result == ChecksumCheck::Result::Ok);
    return facts;
}

DumpJudgement judgeImage(const ConsoleProfile &console, const QVector<std::shared_ptr<const KnownDumpList>> &lists,
                         const uint8_t *image, size_t size, uint32_t crc32, const QByteArray &sha1)
{
    DumpJudgement judgement;
    judgement.header = console.readHeader(image, size);
    // A mismatch is told, not failed: hacks and prototypes carry wrong sums.
    judgement.checksum = console.checkChecksum(image, size);
    judgement.blank = isBlankImage(image, size);
    // A blank image would repeat at any length, so the test is skipped and repeatsFrom stays 0.
    if (!judgement.blank)
        judgement.repeatsFrom = repeatsEvery(image, size, uint32_t(smallestOptionAtLeast(console.romSizes, 1)));
    if (judgement.blank) {
        // No list is asked: a blank window is no cartridge, whatever a list says.
        judgement.verdict.sha1 = sha1.toHex();
        judgement.verdict.line = tr("Not verified: the cartridge window reads blank (every byte 0x%1): no cartridge "
                                    "was read.")
                                     .arg(QLatin1String(image[0] == 0xFF ? "FF" : "00"));
        return judgement;
    }
    judgement.verdict = judgeDump(lists, size, crc32, sha1, console.wholeImageLookup, console.knownDumps);
    return judgement;
}
