#include "ui/Console.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

Console::Console(QWidget *parent) : QTextEdit(parent)
{
    // A long session would otherwise grow without bound; the oldest lines go.
    document()->setMaximumBlockCount(kMaxLines);
}

Console::~Console() = default;

void Console::appendPlain(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Fresh formats, so nothing carries over from the rule or an earlier line.
    if (!document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    else
        cursor.setBlockFormat(QTextBlockFormat());
    // insertText turns each '\n' into a paragraph break and never parses markup.
    cursor.insertText(lines, QTextCharFormat());
    scrollToEnd();
}

void Console::appendSeparator()
{
    // The page's own separator: the one piece of markup the console shows.
    append(QStringLiteral("<hr><br>"));
    scrollToEnd();
}

void Console::scrollToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}
