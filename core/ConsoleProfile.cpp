/*
 * Keeps the process-wide list of console profiles, sorted by their order field, and looks them up
 * by key, name or file extension. One mutex guards the list; lookups search a copy after the lock
 * is released. Only pointers are stored, so a registered profile must outlive its use.
 */
#include "core/ConsoleProfile.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {
struct Registry {
    QMutex mutex;
    QVector<const ConsoleProfile *> profiles;
};

Registry &registry()
{
    // Built on the first call, so registering works even while other static objects are still
    // being constructed.
    static Registry r;
    return r;
}

template <class Matches>
const ConsoleProfile *findProfile(Matches matches)
{
    for (const ConsoleProfile *profile : consoleProfiles()) {
        if (matches(*profile))
            return profile;
    }
    return nullptr;
}
}   // namespace

const MapperOption *ConsoleProfile::mapperOption(const QString &mapperKey) const
{
    for (const MapperOption &option : mappers) {
        if (option.key == mapperKey)
            return &option;
    }
    return nullptr;
}

int ConsoleProfile::mapperIndex(const QString &mapperKey) const
{
    for (int i = 0; i < mappers.size(); ++i) {
        if (mappers[i].key == mapperKey)
            return i;
    }
    return -1;
}

void registerConsoleProfile(const ConsoleProfile *profile)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const ConsoleProfile *known : r.profiles) {
        // Checked under the same lock as the append, so two threads cannot both add one key.
        if (known == profile || known->key == profile->key)
            return;
    }
    r.profiles.append(profile);
    // Stable, so profiles of equal order stay as registered.
    std::stable_sort(r.profiles.begin(), r.profiles.end(),
                     [](const ConsoleProfile *a, const ConsoleProfile *b) { return a->order < b->order; });
}

QVector<const ConsoleProfile *> consoleProfiles()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.profiles;
}

const ConsoleProfile *consoleProfileByKey(const QString &key)
{
    return findProfile([&key](const ConsoleProfile &p) { return p.key == key; });
}

const ConsoleProfile *consoleProfileByName(const QString &name)
{
    return findProfile([&name](const ConsoleProfile &p) { return p.name == name; });
}

const ConsoleProfile *consoleProfileForFile(const QString &path)
{
    // Only the part after the last dot, in lower case: "game.v2.SMS" gives "sms". Profiles must
    // therefore list their extensions in lower case.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return findProfile([&suffix](const ConsoleProfile &p) { return p.extensions.contains(suffix); });
}
