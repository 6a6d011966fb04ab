// Loads the lists of known dumps the user keeps on a thread of its own, so
// that a large list does not hold up the window's start.
#pragma once

#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

#include "core/KnownDumpLists.h"

class KnownDumpsLoader : public QThread {
    Q_OBJECT
public:
    explicit KnownDumpsLoader(const QStringList &paths, QObject *parent = nullptr);

    // The lists in the order given; empty until run() has returned.
    QVector<KnownDumpLists::Entry> entries() const;

    // A loader whose owner goes away before it ends is kept until the
    // process ends: destroying a running thread would abort the program.
    static void keepUntilExit(std::unique_ptr<KnownDumpsLoader> loader);

signals:
    // Before each list: `done` lists of `total` are in.
    void loading(int done, int total, QString path);

protected:
    void run() override;

private:
    const QStringList paths_;
    QVector<KnownDumpLists::Entry> entries_;
    // Set as run()'s last step: what it wrote is visible to whoever reads it
    // true, also to tools that cannot see the toolkit's own hand-off.
    std::atomic<bool> done_{false};
};
