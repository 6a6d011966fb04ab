/*
 * Keeps the session's lists in one ordered vector, where an entry that failed to load has a null
 * list and its reason. Changes to remembered entries are saved at once as the full set of
 * remembered paths, so loadRemembered or adopt must have brought in the kept entries before add or
 * remove saves.
 */
#include "core/KnownDumpLists.h"

#include "core/ClientSettings.h"
#include "core/KnownDumps.h"

KnownDumpLists::Entry KnownDumpLists::load(const QString &path, bool remember)
{
    auto list = std::make_shared<KnownDumpList>();
    QString error;
    if (list->load(path, &error))
        return {path, list, QString(), remember};
    return {path, nullptr, error, remember};
}

int KnownDumpLists::loadRemembered()
{
    int failed = 0;
    for (const QString &path : savedKnownDumpLists()) {
        // Appends without clearing, so a second call would enter each path twice.
        entries_.append(load(path, true));
        if (!entries_.last().list)
            ++failed;
    }
    return failed;
}

void KnownDumpLists::adopt(const QVector<Entry> &entries)
{
    entries_ += entries;
}

bool KnownDumpLists::add(const QString &path, bool remember, QString *error)
{
    Entry entry = load(path, remember);
    // Unlike at startup, a list that fails here leaves no entry behind.
    if (!entry.list) {
        if (error)
            *error = entry.error;
        return false;
    }
    entries_.append(entry);
    if (remember)
        saveRemembered();
    return true;
}

void KnownDumpLists::remove(int index)
{
    if (index < 0 || index >= entries_.size())
        return;
    // Copied first, as the entry is gone after removeAt.
    const bool remembered = entries_[index].remembered;
    entries_.removeAt(index);
    if (remembered)
        saveRemembered();
}

QVector<std::shared_ptr<const KnownDumpList>> KnownDumpLists::loaded() const
{
    QVector<std::shared_ptr<const KnownDumpList>> lists;
    for (const Entry &entry : entries_) {
        // The shared pointers keep a list alive for the caller even after its entry is removed.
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
