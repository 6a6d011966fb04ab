#include "core/KnownDumpsLoader.h"

#include <vector>

namespace {
struct KeptLoaders {
    std::vector<std::unique_ptr<KnownDumpsLoader>> loaders;
    ~KeptLoaders()
    {
        // The process is ending: a thread still reading a list ends with it,
        // and its object must not be destroyed while it runs.
        for (std::unique_ptr<KnownDumpsLoader> &loader : loaders) {
            if (loader->isRunning())
                (void)loader.release();
        }
    }
};

KeptLoaders &keptLoaders()
{
    static KeptLoaders kept;
    return kept;
}
}   // namespace

KnownDumpsLoader::KnownDumpsLoader(const QStringList &paths, QObject *parent) : QThread(parent), paths_(paths)
{
}

void KnownDumpsLoader::keepUntilExit(std::unique_ptr<KnownDumpsLoader> loader)
{
    loader->disconnect();
    keptLoaders().loaders.push_back(std::move(loader));
}

QVector<KnownDumpLists::Entry> KnownDumpsLoader::entries() const
{
    return done_.load(std::memory_order_acquire) ? entries_ : QVector<KnownDumpLists::Entry>();
}

void KnownDumpsLoader::run()
{
    for (int i = 0; i < paths_.size(); ++i) {
        emit loading(i, paths_.size(), paths_[i]);
        entries_.append(KnownDumpLists::load(paths_[i], true));
    }
    done_.store(true, std::memory_order_release);
}
