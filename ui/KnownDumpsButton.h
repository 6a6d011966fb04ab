// "Known dumps": the lists of known-good dumps (Logiqx XML) that every dump
// is checked against. Its menu adds a list or removes one; the lists are
// remembered between runs and loaded again at start. A remembered list that
// cannot be loaded (a drive not mounted, a file moved) stays remembered: it
// is marked as not loaded in the menu and on the button, the log says why,
// and the next start tries it again. Only the user removes it.
#pragma once

#include <QPushButton>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class KnownDumpList;
class QMenu;

class KnownDumpsButton : public QPushButton {
    Q_OBJECT
public:
    explicit KnownDumpsButton(QWidget *parent = nullptr);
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

    // The file dialog that picks a list; replaceable so tests can answer it.
    using OpenDialog = std::function<QString(QWidget *parent)>;
    static void setOpenDialog(OpenDialog dialog);

signals:
    // A line for the log: a list added, removed, or not loaded and why.
    void message(QString text);

private:
    // A remembered list: loaded, or null with the reason it could not be.
    struct Entry {
        QString path;
        std::shared_ptr<const KnownDumpList> list;
        QString error;
    };

    void rebuildMenu();
    void markNotLoaded();
    void remember();

    QMenu *menu_;
    QString toolTip_;
    QVector<Entry> entries_;
};
