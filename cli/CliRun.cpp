/*
 * Runs one command through a DumpSession and turns the session's signals into log lines, a
 * progress display, a JSON report and an exit code. The constructor makes the connections, start
 * fills the request and hands it over, and the signals that follow add their facts to the report.
 * The run ends through finish, whether the session is done, the user declines or a signal stops
 * it. finish asks the Qt event loop to exit, which has no effect before the loop runs, so start
 * belongs inside a running loop. Once finished_ is set, later log lines, progress and endings are
 * dropped.
 */
#include "cli/CliRun.h"

#include <QCoreApplication>

#include <QJsonDocument>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "cli/CliEnding.h"
#include "cli/ExitCodes.h"
#include "cli/StopSignals.h"
#include "cli/YesAnswer.h"
#include "core/ConsoleProfile.h"
#include "core/VisibleText.h"

// options.console must not be null, as its key is read here; a successful readCliOptions ensures
// that. Progress goes to stderr because stdout may carry the ROM or the JSON object.
CliRun::CliRun(const CliOptions &options, bool showProgress, bool escapes, QObject *parent)
    : QObject(parent), options_(options), progress_(stderr, showProgress, escapes),
      report_(options.commandName, options.console->key)
{
    connect(&session_, &DumpSession::logLine, this, &CliRun::printLine);
    connect(&session_, &DumpSession::progress, this, &CliRun::showProgress);
    connect(&session_, &DumpSession::dumperFound, this,
            [this](const QString &drive, const QString &label, const QString &firmware) {
                report_.setDevice(drive, label, firmware);
            });
    connect(&session_, &DumpSession::headerFound, this, [this](const QVariantMap &facts) { report_.setHeader(facts); });
    connect(&session_, &DumpSession::identified, this,
            [this](const ConsoleProfile *, const QString &title, int size, const QString &source,
                   const QVariantMap &details) { report_.setCartridge(title, size, source, details); });
    connect(&session_, &DumpSession::romFile, this,
            [this](const QString &file, int size, uint crc) { report_.setSaved(file, size, crc); });
    connect(&session_, &DumpSession::verdict, this,
            [this](const QString &name, const QString &source, const QString &sha1) {
                report_.setVerdict(name, source, sha1);
            });
    connect(&session_, &DumpSession::finished, this, &CliRun::sessionFinished);
    // Written straight to stderr and not through printLine, so the message also appears with
    // --json, where log lines are dropped.
    connect(&session_, &DumpSession::knownDumpsLeftOut, this, [](const QString &why) {
        std::fprintf(stderr, "harix-dump: list of known dumps left out: %s\n", visibleText(why).toUtf8().constData());
    });
}

void CliRun::start()
{
    DumpSession::Request request;
    request.console = options_.console;
    request.romSize = options_.romSize;
    request.mapper = options_.mapper;
    request.file = options_.file;
    request.folder = options_.outputDir;
    request.nameTemplate = options_.nameTemplate;
    // With FILE "-" the name becomes plain words, and outputFd carries the real destination.
    if (options_.toStdout) {
        request.file = QStringLiteral("standard output");
        request.outputFd = STDOUT_FILENO;
    }
    request.replace = options_.force;
    request.readPolicy = options_.readPolicy;
    request.reportHashes = true;   // the JSON report carries them
    request.writeReport = options_.writeReport;
    switch (options_.command) {
    case CliOptions::Command::Info:
        request.operation = DumpSession::Operation::Info;
        break;
    case CliOptions::Command::Dump:
        request.operation = DumpSession::Operation::Dump;
        break;
    case CliOptions::Command::Verify:
        request.operation = DumpSession::Operation::Verify;
        break;
    case CliOptions::Command::ReadSave:
        request.operation = DumpSession::Operation::ReadSave;
        break;
    case CliOptions::Command::WriteSave:
        request.operation = DumpSession::Operation::WriteSave;
        // Asked before the session starts, so a refusal leaves the cartridge untouched.
        // confirmWriteSave has then already called finish, and returning is all that is left to
        // do.
        if (!options_.force && !confirmWriteSave())
            return;
        break;
    case CliOptions::Command::Help:
        // main prints the help; nothing reaches the session.
        return finish(CliEnding());
    }
    request.ramSize = options_.ramSize;
    request.saveType = options_.saveType;
    request.knownDumpFiles = options_.dats;
    request.rememberedKnownDumps = options_.savedDats;
    // Until a worker runs (the lists load first), a stop ends the program
    // at once: nothing is written before. From then on a worker may be
    // saving a file, and a stop cancels it through the event loop. verify
    // writes nothing and has run when start returns.
    session_.start(request);
    if (request.operation != DumpSession::Operation::Verify)
        StopSignals::setExitAtOnce(false);
}

void CliRun::sessionFinished(const DumpSession::Result &result)
{
    // Only a dump has reading facts to report. The report must be complete before finish, which
    // prints it.
    if (result.operation == DumpSession::Operation::Dump)
        report_.setReading(result.reads, result.unstableBytes, result.unstable, result.suspectLines);
    report_.setHashes(result.md5, result.sha256, result.report);
    report_.setTrust(result.trust);
    finish(cliEnding(result, options_.requireVerified, stopSignal_));
}

void CliRun::stop(int signalNumber)
{
    if (finished_)
        return;
    // Kept before the cancel, because the session's end arrives later in sessionFinished, which
    // passes the signal on to cliEnding. An idle session has no end to wait for, so the run
    // finishes here.
    stopSignal_ = signalNumber;
    if (!session_.isBusy())
        return finish(cliStopped(signalNumber));
    session_.cancel();
}

bool CliRun::confirmWriteSave()
{
    // The question needs a person at a terminal; a script says --force.
    if (!::isatty(STDIN_FILENO)) {
        finish(cliUsageError(
            QStringLiteral("write-save replaces the save on the cartridge: give --force (no terminal to ask on)")));
        return false;
    }
    std::fprintf(stderr, "Replace the save on the cartridge? [y/N] ");
    std::fflush(stderr);
    char answer[64] = {};
    // End of input (Ctrl-D) makes fgets return null and counts as a no. A longer line is cut to 63
    // characters, and answersYes sees just that part.
    if (!std::fgets(answer, sizeof answer, stdin) || !answersYes(answer)) {
        finish(cliDeclined());
        return false;
    }
    return true;
}

void CliRun::printLine(const QString &text)
{
    // With --json, standard output must hold one object and nothing else.
    if (options_.json || finished_)
        return;
    // Takes the progress line away first, or the text would run into it on a terminal.
    progress_.clear();
    // The window's lines as plain text: a line break inside one starts a line.
    QString lines = text;
    // The pair goes first: with the lone "\r" replaced before it, "a\r\nb" would become "a\n\nb",
    // with an empty line between.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Standard output carries the ROM itself when FILE is "-".
    std::FILE *out = options_.toStdout ? stderr : stdout;
    std::fprintf(out, "%s\n", lines.toUtf8().constData());
    std::fflush(out);
}

void CliRun::showProgress(int done, int total)
{
    // (1, 1) closes a run; it is not progress.
    if (total > 1 && !finished_)
        progress_.update(done, total);
}

void CliRun::finish(const CliEnding &ending)
{
    // The first ending wins: a second one would print another JSON object and ask for another exit
    // code.
    if (finished_)
        return;
    finished_ = true;
    progress_.clear();
    if (options_.json) {
        const QJsonDocument document(report_.toJson(ending.code, ending.errorCode, ending.error));
        std::fprintf(stdout, "%s\n", document.toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    // The reason also goes to stderr when the JSON report already carries it.
    if (ending.code != exitcode::kDone && !ending.error.isEmpty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(cliProgramName()), ending.error.toUtf8().constData());
    // exit() only tells the event loop to return, so finish comes back to its caller and the code
    // after the call still runs.
    QCoreApplication::exit(ending.code);
}
