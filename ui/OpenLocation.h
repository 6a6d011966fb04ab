// Opens a file or a folder the way the desktop does (QDesktopServices):
// the folder of a saved dump, its report. Replaceable, so tests see what
// would be opened without starting another program.
#pragma once

#include <QUrl>

#include <functional>

using LocationOpener = std::function<bool(const QUrl &url)>;

bool openLocation(const QUrl &url);
// Tests: what opens a location from now on (empty: the desktop again).
void setLocationOpener(LocationOpener opener);
