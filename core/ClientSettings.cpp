#include "core/ClientSettings.h"

std::unique_ptr<QSettings> openClientSettings()
{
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
