// The log console: an append-only, read-only text view.
#pragma once

#include <QTextEdit>

class Console : public QTextEdit {
    Q_OBJECT
public:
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
