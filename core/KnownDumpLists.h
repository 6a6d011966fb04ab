// The lists of known dumps a session checks its dumps against: those the
// user keeps (remembered between runs of either program) and those given
// for one run only. A remembered list that cannot be loaded (a drive not
// mounted, a file moved) stays remembered, marked as not loaded with the
// reason, and is tried again at the next start; only the user removes it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class KnownDumpList;

class KnownDumpLists {
public:
    struct Entry {
        QString path;
        std::shared_ptr<const KnownDumpList> list;   // null when it could not be loaded
        QString error;                               // why not
        bool remembered = false;
    };

    // Loads the lists the user keeps; those that fail stay as entries
    // without a list. Returns how many failed.
    int loadRemembered();
    // One list read from `path`: with its list, or without and the reason.
    static Entry load(const QString &path, bool remember);
    // Entries loaded elsewhere (on a thread of their own), appended in order.
    void adopt(const QVector<Entry> &entries);
    // Adds the list at `path`, remembered between runs or for this run
    // only. False, with the reason in `error`, when it cannot be read.
    bool add(const QString &path, bool remember, QString *error);
    // Removes the entry at `index`, and forgets it when it was remembered.
    void remove(int index);

    const QVector<Entry> &entries() const { return entries_; }
    // The loaded lists, in order.
    QVector<std::shared_ptr<const KnownDumpList>> loaded() const;
    // Every remembered list, loaded or not, in order.
    QStringList rememberedPaths() const;

private:
    void saveRemembered() const;

    QVector<Entry> entries_;
};
