/*
 * Turns a failed step of a benchmark into a thrown Failure, so that callers get either a usable
 * value or an exception. timeSession() drives the asynchronous session from a local event loop:
 * the session's signals fill in the result and end the loop. The outcome is judged only after the
 * worker has been waited for.
 */
#include "SessionBench.h"

#include <QEventLoop>
#include <QStringList>

#include "BenchClock.h"
#include "core/ConsoleProfile.h"
#include "core/WorkerThread.h"

void fail(const std::string &what)
{
    throw Failure(what);
}

QCommandLineOption pacedRateOption()
{
    return QCommandLineOption(QStringLiteral("rate"),
                              QStringLiteral("Paced rate of the reads in bytes per second (default 1000000)."),
                              QStringLiteral("BYTES"), QStringLiteral("1000000"));
}

double pacedRate(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const double rate = parser.value(option).toDouble();
    // Written as a negation so that NaN is rejected too; text that is no number converts to 0 and
    // fails here as well.
    if (!(rate > 0))
        fail("the rate must be positive");
    return rate;
}

const ConsoleProfile &profileOf(const char *key)
{
    const ConsoleProfile *profile = consoleProfileByKey(QString::fromLatin1(key));
    if (!profile)
        fail(std::string("the console ") + key + " is not in this build");
    return *profile;
}

void mountCartridge(EmulatedDumper &dumper, const std::vector<uint8_t> &image, const EmulatorOptions &options)
{
    std::string why;
    if (!EmulatorMount::fuseAvailable(&why))
        fail("FUSE is not available here: " + why);
    if (!dumper.start(image, options, &why))
        fail("cannot mount the emulated dumper: " + why);
}

SessionRun timeSession(DumpSession &session, const DumpSession::Request &request, const std::string &what,
                       const std::function<void(int, int, double)> &progress)
{
    QEventLoop loop;
    bool ended = false;
    SessionRun run;
    QStringList lines;
    double started = 0;
    const auto logs = QObject::connect(&session, &DumpSession::logLine, &loop,
                                       [&](const QString &line) { lines << line; });
    const auto steps = QObject::connect(&session, &DumpSession::progress, &loop, [&](int done, int total) {
        if (progress)
            progress(done, total, monotonicSeconds() - started);
    });
    const auto done = QObject::connect(&session, &DumpSession::finished, &loop,
                                       [&](const DumpSession::Result &result) {
                                           run.seconds = monotonicSeconds() - started;
                                           run.result = result;
                                           ended = true;
                                           loop.quit();
                                       });
    // Set before start(), so that the handlers above measure from the request even if a signal
    // comes before start() returns.
    started = monotonicSeconds();
    if (!session.start(request))
        fail("the session refused the " + what);
    // A session that finishes inside start() has already called quit(), which has no effect on a
    // loop not yet running; exec() would then wait without end.
    if (!ended)
        loop.exec();
    QObject::disconnect(logs);
    QObject::disconnect(steps);
    QObject::disconnect(done);
    if (WorkerThread *worker = session.worker(*request.console, request.operation))
        worker->wait();
    // Checked after the wait, so that the exception does not unwind past a worker still running.
    if (run.result.outcome != DumpSession::Outcome::Done)
        fail("the " + what + " failed: " + lines.join(QLatin1Char('|')).toStdString());
    return run;
}
