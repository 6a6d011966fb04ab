// "Known dumps": the lists of known-good dumps (Logiqx XML) that every dump
// is checked against. Its menu adds a list or removes one; the lists are
// remembered between runs and loaded again at start.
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
    QStringList paths() const { return paths_; }

    // Adds the list at `path`; false (and a message) when it cannot be read.
    bool addList(const QString &path);
    void removeList(int index);

    // The file dialog that picks a list; replaceable so tests can answer it.
    using OpenDialog = std::function<QString(QWidget *parent)>;
    static void setOpenDialog(OpenDialog dialog);

signals:
    // A line for the log: a list added, removed, or left out and why.
    void message(QString text);

private:
    void rebuildMenu();
    void remember();

    QMenu *menu_;
    QStringList paths_;
    QVector<std::shared_ptr<const KnownDumpList>> lists_;
};
