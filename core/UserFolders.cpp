#include "core/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// The folder `variable` names under the XDG rules, or `fallback` below the
// home folder when it is relative; unset or empty, or on other systems,
// Qt's folder of that kind.
QString xdgFolder(const char *variable, const char *fallback, QStandardPaths::StandardLocation location)
{
    const QString named = qEnvironmentVariable(variable);
    if (kXdgFolders && !named.isEmpty() && QDir::isRelativePath(named))
        return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
    return QStandardPaths::writableLocation(location);
}
}   // namespace

QString userDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share", QStandardPaths::GenericDataLocation);
}

QString userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config", QStandardPaths::GenericConfigLocation);
}
