#include "core/DumpJudgement.h"

#include "core/ConsoleProfile.h"

QStringList DumpJudgement::lines() const
{
    return checksumLines(checksum) << verdict.line;
}

QVariantMap DumpJudgement::headerFacts() const
{
    if (!header.found)
        return {};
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
    judgement.verdict = judgeDump(lists, size, crc32, sha1, console.wholeImageLookup);
    return judgement;
}
