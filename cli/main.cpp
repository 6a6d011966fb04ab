// harix-dump: the dumper on the command line, for scripts and archives.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/CliCompletion.h"
#include "cli/CliEnding.h"
#include "cli/CliHelp.h"
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/ExitCodes.h"
#include "cli/JsonReport.h"
#include "cli/StopSignals.h"
#include "consoles/Consoles.h"
#include "core/DriveOption.h"

namespace {
bool isTerminal(std::FILE *stream)
{
#ifdef _WIN32
    // A console (or another character device); a pipe or a file is none.
    return ::_isatty(::_fileno(stream));
#else
    return ::isatty(::fileno(stream));
#endif
}

// A usage error: on stderr with the hint to --help, and under --json also as
// the JSON object on stdout, so a script that reads it learns why.
int usageError(const QString &message, bool json, const QString &command = QString())
{
    const CliEnding ending = cliUsageError(message);
    if (json) {
        const JsonReport report(command, QString());
        std::fprintf(stdout, "%s\n",
                     QJsonDocument(report.toJson(ending.code, ending.errorCode, ending.error))
                         .toJson(QJsonDocument::Compact)
                         .constData());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(cliProgramName()), message.toUtf8().constData(),
                 cliHelpHint().toUtf8().constData());
    return ending.code;
}

int print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? exitcode::kDone : exitcode::kFailed;
}
}   // namespace

int main(int argc, char **argv)
{
    // Before anything else: a stop from now on ends the program with its
    // exit code (130, 143), not by the signal, also one that came before.
    StopSignals::install();
    // A reader that goes away (`harix-dump dump | head -1`) must not kill a
    // dump that is saving its file: writes to stdout then fail quietly and
    // the exit code stays the operation's.
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(cliProgramName());
    QCoreApplication::setApplicationVersion(QStringLiteral(HARIX_VERSION));

    // Until the session runs a worker, a stop ends the program at once; from
    // then on it reaches the run through the event loop.
    StopSignals stops;
    registerConsoles();
    QCommandLineParser parser;
    addCliOptions(parser);
    const bool json = asksForJson(QCoreApplication::arguments());
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText(), json);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        return print(cliHelpText(parser.isSet(QStringLiteral("help-all"))));
    if (parser.isSet(QStringLiteral("version")))
        return print(QStringLiteral("%1 %2\n").arg(cliProgramName(), QStringLiteral(HARIX_VERSION)));
    if (parser.isSet(QStringLiteral("completion"))) {
        const QString script = completionScript(parser.value(QStringLiteral("completion")));
        if (script.isEmpty())
            return usageError(QStringLiteral("--completion takes %1; not \"%2\"")
                                  .arg(cliWordList(completionShells()), parser.value(QStringLiteral("completion"))),
                              json);
        return print(script);
    }
    CliOptions options;
    QString error;
    if (!readCliOptions(parser, options, error))
        return usageError(error, json, options.commandName);
    if (options.command == CliOptions::Command::Help)
        return print(cliHelpText(false));
    // The bytes of a ROM would fill a terminal with noise and could send it
    // escapes of their own.
    if (options.toStdout && isTerminal(stdout))
        return usageError(QStringLiteral("will not write %1 to a terminal: redirect standard output, or give a FILE")
                              .arg(options.command == CliOptions::Command::Dump ? QStringLiteral("a ROM")
                                                                                : QStringLiteral("a save")),
                          json, options.commandName);
#ifdef _WIN32
    // The bytes go out as they are: no line ends changed, no end at a 0x1A.
    if (options.toStdout)
        ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    applyDriveOption(parser);

    // Progress only for a person watching: a terminal, and not --quiet;
    // escapes only where the terminal's type takes them.
    const bool terminal = isTerminal(stderr);
    CliRun run(options, !options.quiet && terminal, terminal && ProgressLine::takesEscapes(std::getenv("TERM")));
    QObject::connect(&stops, &StopSignals::stopRequested, &run, &CliRun::stop);
    QTimer::singleShot(0, &run, &CliRun::start);
    return app.exec();
}
