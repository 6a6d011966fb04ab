// The words for a dumper that has stopped answering: the log line a stalled
// run writes and the window's status line say it alike.
#pragma once

#include <QString>

// "The dumper is not answering.", translated.
QString dumperNotAnswering();
