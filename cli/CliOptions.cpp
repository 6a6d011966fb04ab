#include "cli/CliOptions.h"

#include <QCommandLineParser>

#include "core/DriveOption.h"
#include "core/ConsoleProfile.h"

namespace {
const QString kConsole = QStringLiteral("console");
const QString kSize = QStringLiteral("size");
const QString kForce = QStringLiteral("force");
const QString kJson = QStringLiteral("json");
const QString kQuiet = QStringLiteral("quiet");
const QString kDat = QStringLiteral("dat");
const QString kNoSavedDats = QStringLiteral("no-saved-dats");
const QString kVerifyRead = QStringLiteral("verify-read");
const QString kReadTwice = QStringLiteral("read-twice");
const QString kNoReport = QStringLiteral("no-report");
const QString kRequireVerified = QStringLiteral("require-verified");
const QString kRamSize = QStringLiteral("ram-size");

const char *const kDescription =
    "Reads Mega Drive and Master System cartridges with the Harix USB dumper.\n"
    "\n"
    "  info          report the dumper and identify the cartridge\n"
    "  dump [FILE]   save the ROM to FILE (default: named after the cartridge,\n"
    "                else cartridge.md or cartridge.sms, in the current folder)\n"
    "  verify FILE   check a saved ROM against its header's checksum and the\n"
    "                lists of known dumps (the console from the name: .md .bin\n"
    "                .gen or .sms .gg)\n"
    "  read-save [FILE]  save the cartridge's save RAM to FILE (default: named\n"
    "                after the cartridge, with .srm)\n"
    "  write-save FILE   put the save in FILE on the cartridge, after keeping\n"
    "                the cartridge's own save in the user's data folder; asks\n"
    "                first on a terminal, else needs --force\n"
    "\n"
    "Exit codes: 0 done; 1 the operation failed (read error, paging command not\n"
    "sent, device changed, cancelled); 2 usage error (unknown option, bad size,\n"
    "size unknown for auto); 3 no dumper found or in use; 4 the file could not be\n"
    "saved, or exists without --force; 5 the header's checksum does not match,\n"
    "the dump was settled by majority or a line is suspect and nothing verifies\n"
    "it, or with --require-verified the dump is no known dump (a dump is saved\n"
    "all the same); 130 interrupted (SIGINT), 143 terminated (SIGTERM).";

// "md", "sms": the keys of the registered consoles.
QStringList consoleKeys()
{
    QStringList keys;
    for (const ConsoleProfile *profile : consoleProfiles())
        keys << profile->key;
    return keys;
}

bool readSize(const QString &text, const ConsoleProfile &console, int &bytes, QString &error)
{
    if (text == QLatin1String("auto")) {
        bytes = 0;
        return true;
    }
    bool ok = false;
    const qlonglong kib = text.toLongLong(&ok, 10);
    const qlonglong largest = console.largestRomSize();
    // Compared before multiplying: a huge number must not wrap into range.
    if (!ok || kib < 1 || kib > largest / 1024) {
        error = QStringLiteral("--size takes a ROM size in KiB from 1 to %1, or auto; not \"%2\"")
                    .arg(QString::number(largest / 1024), text);
        return false;
    }
    bytes = static_cast<int>(kib * 1024);
    return true;
}
}   // namespace

void addCliOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QStringList keys = consoleKeys();
    parser.addOption(QCommandLineOption(
        kConsole,
        QStringLiteral("The cartridge's console: %1 (default %2).").arg(keys.join(QStringLiteral(" or ")), keys.value(0)),
        keys.join(QLatin1Char('|')), keys.value(0)));
    addDriveOption(parser);
    parser.addOption(QCommandLineOption(
        kSize, QStringLiteral("ROM size in KiB, or auto (default): the size that Info finds for the cartridge."),
        QStringLiteral("KB|auto"), QStringLiteral("auto")));
    parser.addOption(QCommandLineOption(kForce, QStringLiteral("Replace an existing FILE.")));
    parser.addOption(QCommandLineOption(kJson, QStringLiteral("Print one JSON object instead of the log lines.")));
    parser.addOption(QCommandLineOption(kQuiet, QStringLiteral("No progress display.")));
    parser.addOption(QCommandLineOption(
        kDat, QStringLiteral("A list of known dumps (Logiqx XML) to check a dump or a verified file against; may be "
                             "repeated."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(kNoSavedDats, QStringLiteral("Leave out the lists the window remembers.")));
    parser.addOption(QCommandLineOption(
        kNoReport, QStringLiteral("Save no report beside the dump or the save (FILE.txt: hashes, dumper, reads).")));
    parser.addOption(QCommandLineOption(
        kReadTwice,
        QStringLiteral("When to read the ROM a second time and compare: auto (default: when no list, table or "
                       "header checksum vouches for it), always or never. Blocks that differ are read again "
                       "until they settle by majority."),
        QStringLiteral("auto|always|never"), QStringLiteral("auto")));
    parser.addOption(QCommandLineOption(kVerifyRead, QStringLiteral("The same as --read-twice always.")));
    parser.addOption(
        QCommandLineOption(kRequireVerified, QStringLiteral("Exit with 5 when the dump is no known dump.")));
    parser.addOption(QCommandLineOption(
        kRamSize,
        QStringLiteral("Save RAM size in KiB: 8, 16 or 32 for the Master System (default 8); for a Mega Drive "
                       "cartridge whose header declares none, read-save reads this much."),
        QStringLiteral("KB")));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info, dump, verify, read-save or write-save"),
                                 QStringLiteral("info|dump|verify|read-save|write-save"));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Where dump saves the ROM and read-save the save RAM; what verify "
                                                "checks; the save that write-save puts on the cartridge."),
                                 QStringLiteral("[FILE]"));
}

bool readCliOptions(const QCommandLineParser &parser, CliOptions &options, QString &error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given: info, dump, verify, read-save or write-save");
        return false;
    }
    const QString command = arguments.first();
    if (command == QLatin1String("info")) {
        options.command = CliOptions::Command::Info;
        if (arguments.size() > 1) {
            error = QStringLiteral("info takes no file");
            return false;
        }
    } else if (command == QLatin1String("dump")) {
        options.command = CliOptions::Command::Dump;
        if (arguments.size() > 2) {
            error = QStringLiteral("dump takes one file at most");
            return false;
        }
        options.file = arguments.value(1);
    } else if (command == QLatin1String("verify")) {
        options.command = CliOptions::Command::Verify;
        if (arguments.size() != 2) {
            error = QStringLiteral("verify takes one file");
            return false;
        }
        options.file = arguments.value(1);
    } else if (command == QLatin1String("read-save")) {
        options.command = CliOptions::Command::ReadSave;
        if (arguments.size() > 2) {
            error = QStringLiteral("read-save takes one file at most");
            return false;
        }
        options.file = arguments.value(1);
    } else if (command == QLatin1String("write-save")) {
        options.command = CliOptions::Command::WriteSave;
        if (arguments.size() != 2) {
            error = QStringLiteral("write-save takes one file");
            return false;
        }
        options.file = arguments.value(1);
    } else {
        error = QStringLiteral("unknown command \"%1\": info, dump, verify, read-save or write-save").arg(command);
        return false;
    }

    const QString console = parser.value(kConsole);
    options.console = consoleProfileByKey(console);
    // verify tells the console from the file's name unless told.
    if (options.command == CliOptions::Command::Verify && !parser.isSet(kConsole)) {
        options.console = consoleProfileForFile(options.file);
        if (!options.console) {
            error = QStringLiteral("cannot tell the console from \"%1\": give --console %2")
                        .arg(options.file, consoleKeys().join(QStringLiteral(" or ")));
            return false;
        }
    }
    if (!options.console) {
        error = QStringLiteral("--console takes %1; not \"%2\"").arg(consoleKeys().join(QStringLiteral(" or ")), console);
        return false;
    }
    if (!readSize(parser.value(kSize), *options.console, options.romSize, error))
        return false;
    options.force = parser.isSet(kForce);
    options.json = parser.isSet(kJson);
    options.quiet = parser.isSet(kQuiet);
    options.dats = parser.values(kDat);
    options.savedDats = !parser.isSet(kNoSavedDats);
    options.writeReport = !parser.isSet(kNoReport);
    const QString readTwice = parser.value(kReadTwice);
    if (readTwice == QLatin1String("auto")) {
        options.readPolicy = DumpWorker::ReadPolicy::WhenNotVerified;
    } else if (readTwice == QLatin1String("always")) {
        options.readPolicy = DumpWorker::ReadPolicy::Always;
    } else if (readTwice == QLatin1String("never")) {
        options.readPolicy = DumpWorker::ReadPolicy::Never;
    } else {
        error = QStringLiteral("--read-twice takes auto, always or never; not \"%1\"").arg(readTwice);
        return false;
    }
    if (parser.isSet(kVerifyRead))
        options.readPolicy = DumpWorker::ReadPolicy::Always;
    options.requireVerified = parser.isSet(kRequireVerified);
    if (parser.isSet(kRamSize)) {
        bool ok = false;
        const qlonglong kib = parser.value(kRamSize).toLongLong(&ok, 10);
        if (!ok || kib < 1 || kib > 64) {
            error = QStringLiteral("--ram-size takes a save RAM size in KiB from 1 to 64; not \"%1\"")
                        .arg(parser.value(kRamSize));
            return false;
        }
        options.ramSize = int(kib * 1024);
    }
    return true;
}
