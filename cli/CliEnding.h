// How a run of harix-dump ends, from the session's result alone: its exit
// code and the error it prints on stderr. A pure function, so that every
// result's ending is tested without a dumper.
#pragma once

#include <QString>

#include "core/DumpSession.h"

struct CliEnding {
    int code = 0;
    QString error;   // empty when the run did what was asked
};

// `requireVerified`: a dump or a file that no known dump verifies fails.
// `stopSignal`: the signal that stopped the run (SIGINT, SIGTERM), or 0.
CliEnding cliEnding(const DumpSession::Result &result, bool requireVerified, int stopSignal);
