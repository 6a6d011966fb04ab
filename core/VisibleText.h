// Outside text (a volume label, an identity block, a path, a list's names)
// goes into the log and the report one line at a time: a line break inside
// it would start a line of its own, and a device could print lines that look
// like the client's; a bidirectional control would show the text around it
// in another order than it has. Control characters are shown as escapes
// instead.
#pragma once

#include <QString>

// `text` with every control character written out: "\n", "\r", "\t", "\xNN"
// for other C0 and C1 controls and DEL, "\uNNNN" for the line and paragraph
// separators and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069). Other characters stay as they are.
QString visibleText(const QString &text);

// A path as the log shows it: with the system's own separators (backslashes
// on Windows), and visibleText's escapes.
QString visiblePath(const QString &path);
