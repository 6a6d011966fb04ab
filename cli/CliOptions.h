// The command line of harix-dump:
//   harix-dump [options] info
//   harix-dump [options] dump [FILE]
//   harix-dump [options] verify FILE
//   harix-dump [options] read-save [FILE]
//   harix-dump [options] write-save FILE
#pragma once

#include <QString>
#include <QStringList>

#include "core/DumpWorker.h"

class QCommandLineParser;
struct ConsoleProfile;

struct CliOptions {
    enum class Command { Info, Dump, Verify, ReadSave, WriteSave };
    Command command = Command::Info;
    const ConsoleProfile *console = nullptr;
    int romSize = 0;       // bytes; 0: auto, the size that Info finds
    // dump, read-save: where to save, empty names the file after the
    // cartridge; verify: the file to check; write-save: the save to write.
    QString file;
    bool force = false;    // an existing file may be replaced
    bool json = false;     // one JSON object on stdout instead of the log lines
    bool quiet = false;    // no progress display
    QStringList dats;      // lists of known dumps given with --dat
    bool savedDats = true; // also the lists the window remembers
    bool writeReport = true;   // a report beside the saved file (--no-report: none)
    // When the ROM is read a second time: --read-twice auto|always|never
    // (--verify-read: always).
    DumpWorker::ReadPolicy readPolicy = DumpWorker::ReadPolicy::WhenNotVerified;
    bool requireVerified = false;   // exit 5 when the dump is no known dump
    int ramSize = 0;       // bytes of save RAM; 0: what the cartridge or the console tells
};

// Declares the options and arguments on `parser` (with the help text).
void addCliOptions(QCommandLineParser &parser);

// Reads what `parser` parsed into `options` (the consoles must be
// registered). False, with the reason in `error`, on a usage error: a
// missing or unknown command, a missing or extra argument, an unknown
// console (or, for verify, a file name that tells none), a size that is not
// a whole number of KiB between 1 and the console's largest ROM, or a bad
// --read-twice or --ram-size.
bool readCliOptions(const QCommandLineParser &parser, CliOptions &options, QString &error);
