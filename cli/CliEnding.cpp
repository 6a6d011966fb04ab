#include "cli/CliEnding.h"

#include <csignal>

#include "cli/ExitCodes.h"
#include "core/VisibleText.h"

namespace {
// The trust's reasons as one line for stderr.
QString reasonsOf(const DumpTrust &trust)
{
    QString joined;
    for (const QString &reason : trust.reasons)
        joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + reason;
    return visibleText(joined);
}

CliEnding judged(const DumpSession::Result &result, bool requireVerified)
{
    const bool verify = result.operation == DumpSession::Operation::Verify;
    switch (result.trust.level) {
    case DumpTrust::Level::Doubtful:
        return {exitcode::kDoubtful, (verify ? QStringLiteral("the file is doubtful: ")
                                                : QStringLiteral("the dump is doubtful: ")) +
                                            reasonsOf(result.trust)};
    case DumpTrust::Level::NotVerified:
        if (requireVerified)
            return {exitcode::kDoubtful,
                    verify ? QStringLiteral("the file is no known dump") : QStringLiteral("the dump is no known dump")};
        break;
    case DumpTrust::Level::Failed:
        return {exitcode::kFailed, reasonsOf(result.trust)};
    case DumpTrust::Level::Verified:
    case DumpTrust::Level::None:
        break;
    }
    return {exitcode::kDone, {}};
}
}   // namespace

CliEnding cliEnding(const DumpSession::Result &result, bool requireVerified, int stopSignal)
{
    using Outcome = DumpSession::Outcome;
    const auto stopped = [stopSignal] {
        return stopSignal == SIGTERM ? exitcode::kTerminated : exitcode::kInterrupted;
    };
    switch (result.outcome) {
    case Outcome::Done:
        return judged(result, requireVerified);
    case Outcome::NoDumper:
        return {exitcode::kNoDumper, QStringLiteral("no dumper found")};
    case Outcome::DumperInUse:
        return {exitcode::kNoDumper, QStringLiteral("the dumper is in use by another program")};
    case Outcome::SaveFailed:
        return {exitcode::kNotSaved, QStringLiteral("the file could not be saved")};
    case Outcome::FileExists:
        return {exitcode::kNotSaved,
                QStringLiteral("%1 exists; give --force to replace it").arg(visibleText(result.file))};
    case Outcome::InvalidSize:
        return {exitcode::kUsage, QStringLiteral("invalid ROM size")};
    case Outcome::SizeUnknown:
        return {exitcode::kUsage, QStringLiteral("the ROM size is not known: give it with --size KB")};
    case Outcome::ListUnreadable:
        return {exitcode::kUsage, visibleText(result.error)};
    case Outcome::Unreadable:
        return {exitcode::kFailed, QStringLiteral("%1 cannot be read as a ROM image").arg(visibleText(result.file))};
    case Outcome::Cancelled:
        return {stopSignal ? stopped() : exitcode::kFailed,
                result.operation == DumpSession::Operation::Dump && !result.file.isEmpty()
                    ? QStringLiteral("cancelled; nothing was saved")
                    : QStringLiteral("cancelled")};
    case Outcome::Failed:
        break;
    }
    const bool save = result.operation == DumpSession::Operation::ReadSave ||
                      result.operation == DumpSession::Operation::WriteSave;
    return {exitcode::kFailed, save ? QStringLiteral("the save RAM operation failed")
                                    : QStringLiteral("the dump failed; nothing was saved")};
}
