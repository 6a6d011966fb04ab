// "Known dumps": shows the session's lists of known-good dumps (Logiqx XML)
// that every dump is checked against. Its menu adds a list or removes one.
// A remembered list that could not be loaded is marked as not loaded in the
// menu and on the button, and the log says why.
#pragma once

#include <QPushButton>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class KnownDumpList;
class KnownDumpLists;
class QMenu;

class KnownDumpsButton : public QPushButton {
    Q_OBJECT
public:
    // `lists` (the session's) outlives the button.
    explicit KnownDumpsButton(KnownDumpLists &lists, QWidget *parent = nullptr);
    ~KnownDumpsButton() override;

    // The loaded lists, in the order they were added.
    QVector<std::shared_ptr<const KnownDumpList>> lists() const;
    // Every remembered list, loaded or not, in order.
    QStringList paths() const;
    // The remembered lists that could not be loaded at start.
    QStringList notLoadedPaths() const;

    // Adds the list at `path`; false (and a message) when it cannot be read.
    bool addList(const QString &path);
    // Forgets the list at `index` of paths().
    void removeList(int index);
    // The session has loaded the remembered lists: shows them, and says
    // which could not be loaded and why.
    void listsLoaded();

    // The file dialog that picks a list; replaceable so tests can answer it.
    using OpenDialog = std::function<QString(QWidget *parent)>;
    static void setOpenDialog(OpenDialog dialog);
    // The menu's section that lists the built-in lists, below the user's.
    static QString builtInSection();

signals:
    // A line for the log: a list added, removed, or not loaded and why.
    void message(QString text);

private:
    void rebuildMenu();
    void markNotLoaded();

    KnownDumpLists &lists_;
    QMenu *menu_;
    QString toolTip_;
};
