// The name a dump's file is given (the window's save dialog proposes it, the
// command line's dump without FILE takes it): the cartridge's title with the
// characters that Windows or Linux forbid in a name replaced, else
// "cartridge", with the console's extension.
#pragma once

#include <QString>

QString dumpFileName(const QString &title, const QString &extension);
