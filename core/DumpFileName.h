// The name a dump's file is given (the window's save dialog proposes it, the
// command line's dump without FILE takes it): the cartridge's title with the
// characters that Windows or Linux forbid in a name replaced, else
// cartridge.md or cartridge.sms.
#pragma once

#include <QString>

#include "core/ConsoleType.h"

QString dumpFileName(const QString &title, ConsoleType console);
