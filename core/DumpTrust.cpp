/*
 * Turns the facts gathered about a ROM image into one trust level with the sentences that explain
 * it. A match with a known dump settles the level at once; otherwise the objections are collected,
 * and whether there are any decides between Doubtful and NotVerified. Failed is set only by
 * failedTrust, from a reason the caller supplies. Nothing here keeps state between calls.
 */
#include "core/DumpTrust.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("DumpTrust", text);
}
}   // namespace

// Untranslated, unlike title(), so the word stays the same in every interface language.
QString DumpTrust::word() const
{
    switch (level) {
    case Level::Verified:
        return QStringLiteral("verified");
    case Level::NotVerified:
        return QStringLiteral("not-verified");
    case Level::Doubtful:
        return QStringLiteral("doubtful");
    case Level::Failed:
        return QStringLiteral("failed");
    case Level::None:
        break;
    }
    return {};
}

QString DumpTrust::title() const
{
    switch (level) {
    case Level::Verified:
        return tr("Verified");
    case Level::NotVerified:
        return tr("Not verified");
    case Level::Doubtful:
        return tr("Doubtful");
    case Level::Failed:
        return tr("Failed");
    case Level::None:
        break;
    }
    return {};
}

QString sizeDisagreementLine(uint32_t shownSize, bool atLeast, uint32_t size)
{
    // Whole kilobytes, by integer division: 2097152 against 1048576 bytes gives 2048 KB and 1024
    // KB.
    return (atLeast ? tr("The cartridge shows at least %1 KB, but the dump is %2 KB.")
                    : tr("The cartridge shows %1 KB, but the dump is %2 KB."))
        .arg(shownSize / 1024)
        .arg(size / 1024);
}

DumpTrust classifyTrust(const TrustFacts &facts)
{
    DumpTrust trust;
    // A known dump that matches byte for byte outranks everything that could
    // speak against the read: it is that dump. (A blank window never gets a
    // verdict from a list.)
    if (!facts.knownDump.isEmpty() && !facts.blank) {
        trust.level = DumpTrust::Level::Verified;
        trust.reasons << facts.knownDump;
        return trust;
    }
    // The order of the checks below is the order of the reasons in the result. A checksum mismatch
    // with 3 settled bytes gives Doubtful with two reasons, the checksum first.
    QStringList against;
    if (facts.blank)
        against << tr("The cartridge window reads blank: no cartridge was read.");
    if (!facts.knownBadDump.isEmpty())
        against << facts.knownBadDump;
    if (!facts.sha1Differs.isEmpty())
        against << facts.sha1Differs;
    if (facts.shownSize != 0 && facts.shownSize != facts.size)
        against << sizeDisagreementLine(facts.shownSize, facts.shownAtLeast, facts.size);
    if (facts.checksumMismatch)
        against << tr("The header's checksum does not match the ROM.");
    if (facts.settledBytes > 0)
        against << tr("Settled by majority: %1 bytes read differently.").arg(facts.settledBytes);
    // Appends each line as its own reason; an empty list adds nothing, so the emptiness test below
    // still holds.
    against << facts.suspectLines;
    if (against.isEmpty()) {
        trust.level = DumpTrust::Level::NotVerified;
        trust.reasons << tr("No known dump matches it, and nothing speaks against it.");
    } else {
        trust.level = DumpTrust::Level::Doubtful;
        trust.reasons = against;
    }
    return trust;
}

DumpTrust failedTrust(const QString &reason)
{
    DumpTrust trust;
    trust.level = DumpTrust::Level::Failed;
    trust.reasons << reason;
    return trust;
}
