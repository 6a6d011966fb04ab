// The consoles that tests name: the registered profiles of the Mega Drive
// and the Master System, found once the program has registered them.
#pragma once

#include <QString>
#include <QtGlobal>

#include "core/ConsoleProfile.h"

inline const ConsoleProfile &testConsole(const QString &key)
{
    const ConsoleProfile *profile = consoleProfileByKey(key);
    if (!profile)
        qFatal("no console \"%s\" is registered", qPrintable(key));
    return *profile;
}

inline const ConsoleProfile &mdConsole()
{
    return testConsole(QStringLiteral("md"));
}

inline const ConsoleProfile &smsConsole()
{
    return testConsole(QStringLiteral("sms"));
}
