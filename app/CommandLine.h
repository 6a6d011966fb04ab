// The client's command-line options: --drive PATH, --help, --version.
#pragma once

class QCommandLineParser;

void addClientOptions(QCommandLineParser &parser);
// Acts on the parsed options: --drive makes the link use that folder's
// dumper instead of searching the removable drives.
void applyClientOptions(const QCommandLineParser &parser);
