// The command line of harix-dump, read by the parser that CliTable.h's
// tables declare:
//   harix-dump [options] info
//   harix-dump [options] dump [FILE]
//   harix-dump [options] verify FILE
//   harix-dump [options] read-save [FILE]
//   harix-dump [options] write-save FILE
//   harix-dump [options] help
#pragma once

#include <QString>
#include <QStringList>

#include "cli/CliTable.h"
#include "core/DumpWorker.h"
#include "core/SaveType.h"

class QCommandLineParser;
struct ConsoleProfile;

struct CliOptions {
    using Command = CliCommandKind;
    Command command = Command::Info;
    QString commandName;   // as typed: "read-save"
    const ConsoleProfile *console = nullptr;
    int romSize = 0;       // bytes; 0: auto, the size that Info finds
    QString mapper;        // a key of the console's mappers; empty: auto, the one the cartridge asks for
    // dump, read-save: where to save, empty names the file after the
    // cartridge; verify: the file to check; write-save: the save to write.
    QString file;
    // dump, read-save with FILE "-": the bytes go to standard output.
    bool toStdout = false;
    QString outputDir;     // where a file named after the cartridge goes; empty: the current folder
    QString nameTemplate;  // how such a file is named; empty: the default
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
    SaveType saveType = SaveType::Auto;   // --save-type
};

// Declares the options and arguments of CliTable.h on `parser`.
void addCliOptions(QCommandLineParser &parser);

// Reads what `parser` parsed into `options` (the consoles must be
// registered). False, with the reason in `error`, on a usage error: a
// missing or unknown command, a missing or extra argument, a value that is
// not one of an option's choices (or, for verify, a file name that tells no
// console), a size that is not a whole number of KiB between 1 and the
// console's largest ROM, a mapper of another console, a bad --ram-size or --name, or options that do not
// go together.
bool readCliOptions(const QCommandLineParser &parser, CliOptions &options, QString &error);

// Whether --json is among `arguments` (before a "--"): a usage error is then
// told in JSON too, though the arguments did not parse.
bool asksForJson(const QStringList &arguments);
