// --drive PATH, taken by both front ends: use the dumper whose files lie in
// PATH instead of searching the removable drives.
#pragma once

#include <QCommandLineOption>

class QCommandLineParser;

// The option itself: its name, value name and description.
QCommandLineOption driveOption();
void addDriveOption(QCommandLineParser &parser);
// Points the device link at the folder when the option was given.
void applyDriveOption(const QCommandLineParser &parser);
