// The log console: an append-only, read-only text view that keeps the most
// recent lines.
#pragma once

#include <QTextEdit>
#include <QUrl>

#include <functional>

class QMenu;

class Console : public QTextEdit {
    Q_OBJECT
public:
    // Paragraphs kept; older ones are dropped as new ones arrive.
    static constexpr int kMaxLines = 5000;

    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // Appends outside text as a new paragraph, shown exactly as written:
    // never interpreted as markup. A line break starts a new paragraph.
    // With a `link`, the text is shown as a link that a click opens.
    void appendPlain(const QString &text, const QUrl &link = QUrl());
    // The link at a point of the viewport (empty: none).
    QUrl linkAt(const QPoint &viewportPoint) const;
    // Appends the horizontal rule that closes an operation, then a line break.
    void appendSeparator();

    // Writes the log as plain UTF-8 text; false with the reason in `error`.
    bool saveTo(const QString &path, QString *error) const;

    // The file dialog of "Save log..."; replaceable so tests can answer it.
    using SaveDialog = std::function<QString(QWidget *parent)>;
    static void setSaveDialog(SaveDialog dialog);
    // The context menu: the text edit's own, then "Save log..." and "Clear".
    QMenu *buildContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void scrollToEnd();
};
