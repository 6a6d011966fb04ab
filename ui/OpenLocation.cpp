/*
 * Sends each URL to the replacement opener when one is set, and otherwise to the desktop through
 * QDesktopServices.
 */
#include "ui/OpenLocation.h"

#include <QDesktopServices>

namespace {
LocationOpener &opener()
{
    static LocationOpener current;
    return current;
}
}   // namespace

bool openLocation(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setLocationOpener(LocationOpener replacement)
{
    opener() = std::move(replacement);
}
