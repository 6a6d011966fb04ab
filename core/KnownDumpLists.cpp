#include "core/KnownDumpLists.h"

#include "core/ClientSettings.h"
#include "core/KnownDumps.h"

int KnownDumpLists::loadRemembered()
{
    int failed = 0;
    for (const QString &path : savedKnownDumpLists()) {
        auto list = std::make_shared<KnownDumpList>();
        QString error;
        if (list->load(path, &error)) {
            entries_.append({path, list, QString(), true});
        } else {
            entries_.append({path, nullptr, error, true});
            ++failed;
        }
    }
    return failed;
}

bool KnownDumpLists::add(const QString &path, bool remember, QString *error)
{
    auto list = std::make_shared<KnownDumpList>();
    if (!list->load(path, error))
        return false;
    entries_.append({path, list, QString(), remember});
    if (remember)
        saveRemembered();
    return true;
}

void KnownDumpLists::remove(int index)
{
    if (index < 0 || index >= entries_.size())
        return;
    const bool remembered = entries_[index].remembered;
    entries_.removeAt(index);
    if (remembered)
        saveRemembered();
}

QVector<std::shared_ptr<const KnownDumpList>> KnownDumpLists::loaded() const
{
    QVector<std::shared_ptr<const KnownDumpList>> lists;
    for (const Entry &entry : entries_) {
        if (entry.list)
            lists.append(entry.list);
    }
    return lists;
}

QStringList KnownDumpLists::rememberedPaths() const
{
    QStringList paths;
    for (const Entry &entry : entries_) {
        if (entry.remembered)
            paths.append(entry.path);
    }
    return paths;
}

void KnownDumpLists::saveRemembered() const
{
    saveKnownDumpLists(rememberedPaths());
}
