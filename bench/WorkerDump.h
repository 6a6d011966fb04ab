// Runs one of the client's own dump workers without a window and times it
// from its start to the arrival of its end status, as the Dump tab sees it.
#pragma once

#include <QString>

class DumpWorker;

struct TimedDump {
    bool succeeded = false;   // the worker's status was 1
    double seconds = 0;
};

// Needs a running QCoreApplication (the status arrives by queued signal).
TimedDump runTimedDump(DumpWorker &worker, const QString &outputPath, int romSize);
