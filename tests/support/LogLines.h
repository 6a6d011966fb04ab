// Reading what the Dump tab's log console shows.
#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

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
