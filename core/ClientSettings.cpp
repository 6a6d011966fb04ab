#include "core/ClientSettings.h"

#include "core/UserFolders.h"

std::unique_ptr<QSettings> openClientSettings()
{
    // The settings file lies in the user's settings folder, which Qt would
    // otherwise take from a relative XDG_CONFIG_HOME as well.
    if (kXdgFolders)
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userConfigFolder());
    return std::make_unique<QSettings>(QStringLiteral("Harix"), QStringLiteral("harix-dumper"));
}

QStringList savedKnownDumpLists()
{
    return openClientSettings()->value(settingskey::kKnownDumpLists).toStringList();
}

void saveKnownDumpLists(const QStringList &paths)
{
    openClientSettings()->setValue(settingskey::kKnownDumpLists, paths);
}
