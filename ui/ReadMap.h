// Under the progress bar: one cell per block of the last dump, coloured by
// what happened to it (read once, two reads agreed, settled by majority,
// unsettled), each with its address range as a tool tip; and beside it the
// dump's verdict in a few words, with a colour and an icon.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/DumpSession.h"

class QLabel;

class ReadMapStrip : public QWidget {
    Q_OBJECT
public:
    enum class Cell { ReadOnce, Agreed, Settled, Unsettled };

    explicit ReadMapStrip(QWidget *parent = nullptr);

    // The blocks of a dump's result; an empty strip when it read nothing.
    void showResult(const DumpSession::Result &result);
    void clear();

    const QVector<Cell> &cells() const { return cells_; }
    // "0x0-0x1fff": the byte range of cell `index`.
    QString rangeOf(int index) const;
    static QColor colourOf(Cell cell);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int cellAt(int x) const;

    QVector<Cell> cells_;
    int blockSize_ = 0;
    int romSize_ = 0;
};

// How far the last dump is trusted, as the session classified it: its word
// in a colour, an icon, and the reasons as its tool tip.
class VerdictBadge : public QWidget {
    Q_OBJECT
public:
    explicit VerdictBadge(QWidget *parent = nullptr);

    void showResult(const DumpSession::Result &result);
    void clear();
    QString text() const;
    QColor colour() const;
    // "Report": opens the report saved beside the dump (hidden when none was).
    QLabel *reportLink() const { return report_; }

private:
    QLabel *icon_;
    QLabel *text_;
    QLabel *report_;
};
