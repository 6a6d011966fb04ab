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
    explicit StopSignals(QObject *parent = nullptr);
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
