// The file that "dump" without FILE saves to: named after the cartridge's
// title, with the characters that Windows or Linux forbid in a name replaced,
// else cartridge.md or cartridge.sms.
#pragma once

#include <QString>

#include "core/ConsoleType.h"

QString dumpFileName(const QString &title, ConsoleType console);
