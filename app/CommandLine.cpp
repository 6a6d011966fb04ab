#include "app/CommandLine.h"

#include <QCommandLineParser>

#include "device/DeviceLink.h"

namespace {
const QString kDrive = QStringLiteral("drive");
}

void addClientOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Desktop client of the Harix USB cartridge dumper (Mega Drive, Master System)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        kDrive, QStringLiteral("Use the dumper whose files lie in PATH instead of searching the removable drives."),
        QStringLiteral("PATH")));
}

void applyClientOptions(const QCommandLineParser &parser)
{
    if (parser.isSet(kDrive))
        setFixedDrive(parser.value(kDrive).toStdString());
}
