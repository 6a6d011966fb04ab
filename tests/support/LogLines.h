// Reading what the Dump tab's log console shows.
#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "ui/Console.h"
#include "ui/TabGui.h"

// One entry per paragraph of the console, as shown.
inline QStringList logLines(const TabGui &page)
{
    QStringList lines;
    for (QTextBlock b = page.console()->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// Where the last paragraph that reads `line` links to; empty when it links
// nowhere or the log has no such paragraph.
inline QString lineLink(const TabGui &page, const QString &line)
{
    for (QTextBlock b = page.console()->document()->lastBlock(); b.isValid(); b = b.previous()) {
        if (b.text() == line)
            return b.begin().atEnd() ? QString() : b.begin().fragment().charFormat().anchorHref();
    }
    return QString();
}
