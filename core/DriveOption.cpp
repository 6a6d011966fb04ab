/*
 * Builds the option, registers it and reads it back under one shared name, handing its value to
 * setFixedDrive; when the option is absent, that call is not made.
 */
#include "core/DriveOption.h"

#include <QCommandLineParser>

#include "device/DeviceLink.h"

namespace {
const QString kDrive = QStringLiteral("drive");
}

QCommandLineOption driveOption()
{
    return QCommandLineOption(
        kDrive, QStringLiteral("Use the dumper whose files lie in PATH instead of searching the removable drives."),
        QStringLiteral("PATH"));
}

void addDriveOption(QCommandLineParser &parser)
{
    parser.addOption(driveOption());
}

void applyDriveOption(const QCommandLineParser &parser)
{
    if (parser.isSet(kDrive))
        setFixedDrive(parser.value(kDrive).toStdString());
}
