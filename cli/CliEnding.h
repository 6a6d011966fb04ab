// How a run of harix-dump ends, from the session's result alone: its exit
// code and the error it prints on stderr (and in --json, with a code of
// words that names its kind). A pure function, so that every result's
// ending is tested without a dumper: the one place that maps outcomes to
// exit codes.
#pragma once

#include <QString>

#include "core/DumpSession.h"

struct CliEnding {
    int code = 0;
    QString errorCode;   // "no-dumper", "not-saved", ...; empty when the run did what was asked
    QString error;       // the message, with its reason where one was told
};

// `requireVerified`: a dump or a file that no known dump verifies fails.
// `stopSignal`: the signal that stopped the run (SIGINT, SIGTERM), or 0.
CliEnding cliEnding(const DumpSession::Result &result, bool requireVerified, int stopSignal);
// A command line that cannot be run as given.
CliEnding cliUsageError(const QString &message);
// A stop before the session ran anything.
CliEnding cliStopped(int stopSignal);
// write-save answered no: the save on the cartridge is left as it was.
CliEnding cliDeclined();
