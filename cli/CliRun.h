// One run of harix-dump: a request to the dump session (which runs Info
// first where the size or the file's name is not given), with the session's
// log lines on stdout (on stderr when the ROM goes to stdout), a progress
// line on a terminal, errors with their reasons on stderr, and the exit code
// a script can trust.
#pragma once

#include <QObject>
#include <QString>

#include "cli/CliEnding.h"
#include "cli/CliOptions.h"
#include "cli/JsonReport.h"
#include "cli/ProgressLine.h"
#include "core/DumpSession.h"

class CliRun : public QObject {
    Q_OBJECT
public:
    // `showProgress`: a progress line on stderr; `escapes`: stderr takes
    // ANSI escapes.
    CliRun(const CliOptions &options, bool showProgress, bool escapes, QObject *parent = nullptr);

    // Starts the run; when it ends, the event loop ends with the exit code.
    void start();

public slots:
    // SIGINT or SIGTERM: cancels as the window's Cancel does.
    void stop(int signalNumber);

private:
    void sessionFinished(const DumpSession::Result &result);
    // write-save without --force: asks on the terminal; false (the run has
    // ended) when there is none to ask or the answer is no.
    bool confirmWriteSave();
    void printLine(const QString &text);
    void showProgress(int done, int total);
    // Prints the report (or the error) and ends the event loop with the
    // ending's code.
    void finish(const CliEnding &ending);

    CliOptions options_;
    ProgressLine progress_;
    JsonReport report_;
    DumpSession session_;
    int stopSignal_ = 0;
    bool finished_ = false;
};
