/*
 * Turns a session's result into an exit code, an error code in words and a message. cliEnding
 * switches on the outcome; a session that got through goes on to judged, where the trust in the
 * dump decides, and the outcomes that carry a reason get it added to their message. The three
 * small functions at the end cover runs that stop without a result to judge. Reasons and file
 * names from the result pass through visibleText before they enter a message.
 */
#include "cli/CliEnding.h"

#include <csignal>

#include "cli/ExitCodes.h"
#include "core/VisibleText.h"

namespace {
// The trust's reasons as one line for stderr.
QString reasonsOf(const DumpTrust &trust)
{
    QString joined;
    // The blank goes in front of every reason but the first, so the line neither starts nor ends
    // with one.
    for (const QString &reason : trust.reasons)
        joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + reason;
    return visibleText(joined);
}

// Reached only for the outcome Done, which alone does not mean success. A doubtful result fails
// even without requireVerified, while one that is merely not verified fails only with it. Both use
// the same exit code, and the error code tells them apart.
CliEnding judged(const DumpSession::Result &result, bool requireVerified)
{
    const bool verify = result.operation == DumpSession::Operation::Verify;
    switch (result.trust.level) {
    case DumpTrust::Level::Doubtful:
        return {exitcode::kDoubtful, QStringLiteral("doubtful"),
                (verify ? QStringLiteral("the file is doubtful: ") : QStringLiteral("the dump is doubtful: ")) +
                    reasonsOf(result.trust)};
    case DumpTrust::Level::NotVerified:
        if (requireVerified)
            return {exitcode::kDoubtful, QStringLiteral("not-verified"),
                    verify ? QStringLiteral("the file is no known dump") : QStringLiteral("the dump is no known dump")};
        break;
    case DumpTrust::Level::Failed:
        return {exitcode::kFailed, QStringLiteral("failed"), reasonsOf(result.trust)};
    case DumpTrust::Level::Verified:
    // No verdict at all counts as success, even when requireVerified is set.
    case DumpTrust::Level::None:
        break;
    }
    return {exitcode::kDone, {}, {}};
}

// `what`, and the reason the session was told, where there is one.
QString withReason(const QString &what, const QString &reason, const QString &after = QString())
{
    // `after` is added with or without a reason and gets no blank of its own, so the caller puts
    // one in front: "the dump failed", "Timed out." and " Nothing was saved." give "the dump
    // failed: Timed out. Nothing was saved."
    if (reason.isEmpty())
        return what + after;
    return what + QStringLiteral(": ") + visibleText(reason) + after;
}
}   // namespace

// The switch names its outcomes without a default. Failed is the one that leaves it, to be worded
// below by operation.
CliEnding cliEnding(const DumpSession::Result &result, bool requireVerified, int stopSignal)
{
    using Outcome = DumpSession::Outcome;
    const QString file = visibleText(result.file);
    switch (result.outcome) {
    case Outcome::Done:
        // stopSignal plays no part here: a session that finished is judged by its result even if a
        // signal came in.
        return judged(result, requireVerified);
    case Outcome::NoDumper:
        return {exitcode::kNoDumper, QStringLiteral("no-dumper"), QStringLiteral("no dumper found")};
    case Outcome::DumperInUse:
        return {exitcode::kNoDumper, QStringLiteral("dumper-in-use"),
                QStringLiteral("the dumper is in use by another program")};
    case Outcome::SaveFailed:
        // The system's reason names the file ("cannot create a file in ...: ...").
        return {exitcode::kNotSaved, QStringLiteral("not-saved"),
                result.error.isEmpty() ? QStringLiteral("the file could not be saved") : visibleText(result.error)};
    case Outcome::FileExists:
        return {exitcode::kNotSaved, QStringLiteral("file-exists"),
                QStringLiteral("%1 exists; give --force to replace it").arg(file)};
    case Outcome::InvalidSize:
        return {exitcode::kUsage, QStringLiteral("invalid-size"), QStringLiteral("invalid ROM size")};
    case Outcome::SizeUnknown:
        return {exitcode::kUsage, QStringLiteral("size-unknown"),
                QStringLiteral("the ROM size is not known: give it with --size KB")};
    case Outcome::ListUnreadable:
        return {exitcode::kUsage, QStringLiteral("list-unreadable"), visibleText(result.error)};
    case Outcome::Unreadable:
        return {exitcode::kFailed, QStringLiteral("unreadable"),
                withReason(QStringLiteral("%1 cannot be read as a ROM image").arg(file), result.error)};
    case Outcome::Cancelled: {
        // Only a dump that was meant for a file can say that nothing was saved; other operations,
        // or a dump without a file name, get the plain word.
        const QString message = result.operation == DumpSession::Operation::Dump && !result.file.isEmpty()
                                    ? QStringLiteral("cancelled; nothing was saved")
                                    : QStringLiteral("cancelled");
        // The signal changes the exit code and the error code, but the message chosen above stays,
        // as it can say more than cliStopped's own.
        if (stopSignal)
            return {cliStopped(stopSignal).code, cliStopped(stopSignal).errorCode, message};
        return {exitcode::kFailed, QStringLiteral("cancelled"), message};
    }
    case Outcome::Failed:
        break;
    }
    // Reading and writing a save are told apart from the rest so that their message does not speak
    // of a dump, nor promise that nothing was saved.
    const bool save = result.operation == DumpSession::Operation::ReadSave ||
                      result.operation == DumpSession::Operation::WriteSave;
    if (save)
        return {exitcode::kFailed, QStringLiteral("failed"),
                withReason(QStringLiteral("the save RAM operation failed"), result.error)};
    if (result.error.isEmpty())
        return {exitcode::kFailed, QStringLiteral("failed"), QStringLiteral("the dump failed; nothing was saved")};
    return {exitcode::kFailed, QStringLiteral("failed"),
            withReason(QStringLiteral("the dump failed"), result.error, QStringLiteral(" Nothing was saved."))};
}

CliEnding cliUsageError(const QString &message)
{
    return {exitcode::kUsage, QStringLiteral("usage"), message};
}

CliEnding cliStopped(int stopSignal)
{
    // Any value other than SIGTERM ends as interrupted, so the caller must pass a real stop
    // signal; cliEnding checks for 0 before it calls.
    if (stopSignal == SIGTERM)
        return {exitcode::kTerminated, QStringLiteral("terminated"), QStringLiteral("cancelled")};
    return {exitcode::kInterrupted, QStringLiteral("interrupted"), QStringLiteral("cancelled")};
}

// Shares its exit code with a failed operation; only the error code shows that the user said no.
CliEnding cliDeclined()
{
    return {exitcode::kFailed, QStringLiteral("declined"), QStringLiteral("the save on the cartridge was left as it was")};
}
