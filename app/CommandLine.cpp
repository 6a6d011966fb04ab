/*
 * Puts the client's options on a parser and later acts on the parsed values, leaving the drive
 * option to the core.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>

#include "core/DriveOption.h"

void addClientOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Desktop client of the Harix USB cartridge dumper (Mega Drive, Master System)."));
    parser.addHelpOption();
    parser.addVersionOption();
    addDriveOption(parser);
}

void applyClientOptions(const QCommandLineParser &parser)
{
    // Help and version need nothing here: runClient answers both itself.
    applyDriveOption(parser);
}
