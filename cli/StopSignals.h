// SIGINT and SIGTERM as a Qt signal on the main thread. The handler only
// writes the signal's number to a pipe; a socket notifier reads it in the
// event loop, where it is safe to cancel a worker. While the program works
// outside the event loop on something that writes nothing (reading its
// options, lists of known dumps, a file to verify), the handler ends the
// program at once instead, so every stage answers a stop.
// On Windows (StopSignalsWindows.cpp) the console's Ctrl-C and Ctrl-Break
// are SIGINT and its close, log-off and shut-down events SIGTERM, under the
// same rule.
#pragma once

#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the first thing main does, before anything that
    // a stop could interrupt, since until then a stop ends the program by
    // the signal itself instead of with its exit code. A stop that whoever
    // started the program held back (blocked) arrives now, and ends it.
    static void install();

    // Hands stops to the event loop from now on (installing the handlers
    // where install() has not); needs the application object.
    explicit StopSignals(QObject *parent = nullptr);
    // Stops no longer reach the event loop; the handlers stay installed.
    ~StopSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool installed() const;

    // Whether a stop ends the program at once (128 + the signal's number),
    // true until a stage that the event loop must wind down begins.
    static void setExitAtOnce(bool atOnce);

signals:
    void stopRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *notifier_ = nullptr;
};
