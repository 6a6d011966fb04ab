#include "core/DriveOption.h"

#include <QCommandLineParser>

#include "device/DeviceLink.h"

namespace {
const QString kDrive = QStringLiteral("drive");
}

void addDriveOption(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        kDrive, QStringLiteral("Use the dumper whose files lie in PATH instead of searching the removable drives."),
        QStringLiteral("PATH")));
}

void applyDriveOption(const QCommandLineParser &parser)
{
    if (parser.isSet(kDrive))
        setFixedDrive(parser.value(kDrive).toStdString());
}
