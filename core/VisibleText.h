// Outside text (a volume label, an identity block, a path) goes into the log
// one line at a time: a line break inside it would start a line of its own,
// and a device could print lines that look like the client's. Control
// characters are shown as escapes instead.
#pragma once

#include <QString>

// `text` with every control character written out: "\n", "\r", "\t", "\xNN"
// for other C0 and C1 controls and DEL, "\uNNNN" for the line and paragraph
// separators. Other characters stay as they are.
QString visibleText(const QString &text);
