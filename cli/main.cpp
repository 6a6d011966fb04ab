// harix-dump: the dumper on the command line, for scripts and archives.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/ExitCodes.h"
#include "cli/StopSignals.h"
#include "consoles/Consoles.h"
#include "core/DriveOption.h"

namespace {
int usageError(const QString &message)
{
    std::fprintf(stderr, "harix-dump: %s\nTry 'harix-dump --help'.\n", message.toUtf8().constData());
    return exitcode::kUsage;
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
    QCoreApplication::setApplicationName(QStringLiteral("harix-dump"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HARIX_VERSION));

    // Until the session runs a worker, a stop ends the program at once; from
    // then on it reaches the run through the event loop.
    StopSignals stops;
    registerConsoles();
    QCommandLineParser parser;
    addCliOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return exitcode::kDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("harix-dump %s\n", HARIX_VERSION);
        return exitcode::kDone;
    }
    CliOptions options;
    QString error;
    if (!readCliOptions(parser, options, error))
        return usageError(error);
    applyDriveOption(parser);

    // Progress only for a person watching: a terminal, and not --quiet.
#ifdef _WIN32
    // A console (or another character device) on stderr; a pipe or a file is none.
    CliRun run(options, !options.quiet && ::_isatty(::_fileno(stderr)));
#else
    CliRun run(options, !options.quiet && ::isatty(STDERR_FILENO));
#endif
    QObject::connect(&stops, &StopSignals::stopRequested, &run, &CliRun::stop);
    QTimer::singleShot(0, &run, &CliRun::start);
    return app.exec();
}
