// The log console: an append-only, read-only text view that keeps the most
// recent lines.
#pragma once

#include <QTextEdit>

class Console : public QTextEdit {
    Q_OBJECT
public:
    // Paragraphs kept; older ones are dropped as new ones arrive.
    static constexpr int kMaxLines = 5000;

    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // Appends outside text as a new paragraph, shown exactly as written:
    // never interpreted as markup. A line break starts a new paragraph.
    void appendPlain(const QString &text);
    // Appends the horizontal rule that closes an operation, then a line break.
    void appendSeparator();

private:
    void scrollToEnd();
};
