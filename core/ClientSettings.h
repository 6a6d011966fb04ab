// What both front ends remember between runs, in one settings file: the
// window writes it, the command line reads it too.
#pragma once

#include <QSettings>
#include <QStringList>

#include <memory>

namespace settingskey {
const QString kKnownDumpLists = QStringLiteral("knownDumps/lists");   // QStringList of file paths
const QString kVerifyTwice = QStringLiteral("dump/verifyByReadingTwice");   // bool, of earlier runs
const QString kReadTwice = QStringLiteral("dump/readTwice");                // "auto", "always" or "never"
const QString kWriteReport = QStringLiteral("dump/writeReport");            // a report beside each dump (default true)
const QString kLastDumpFolder = QStringLiteral("dump/lastFolder");          // QString
const QString kLastConsole = QStringLiteral("window/console");              // console short name ("MD", "SMS")
const QString kWindowGeometry = QStringLiteral("window/geometry");          // QWidget::saveGeometry()
// The ROM size last chosen for a console, in bytes.
inline QString romSizeKey(const QString &consoleShortName)
{
    return QStringLiteral("dump/romSize/") + consoleShortName;
}
}   // namespace settingskey

// The client's settings (organisation "Harix", application "harix-dumper").
std::unique_ptr<QSettings> openClientSettings();

// The lists of known dumps the user has added, in order.
QStringList savedKnownDumpLists();
void saveKnownDumpLists(const QStringList &paths);
