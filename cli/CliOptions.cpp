#include "cli/CliOptions.h"

#include <QCommandLineParser>

#include "core/DriveOption.h"
#include "core/OptionTables.h"

namespace {
const QString kConsole = QStringLiteral("console");
const QString kSize = QStringLiteral("size");
const QString kForce = QStringLiteral("force");
const QString kJson = QStringLiteral("json");
const QString kQuiet = QStringLiteral("quiet");

const char *const kDescription =
    "Reads Mega Drive and Master System cartridges with the Harix USB dumper.\n"
    "\n"
    "  info          report the dumper and identify the cartridge\n"
    "  dump [FILE]   save the ROM to FILE (default: named after the cartridge,\n"
    "                else cartridge.md or cartridge.sms, in the current folder)\n"
    "\n"
    "Exit codes: 0 done; 1 the operation failed (read error, paging command not\n"
    "sent, device changed, cancelled); 2 usage error (unknown option, bad size,\n"
    "size unknown for auto); 3 no dumper found or in use; 4 the file could not be\n"
    "saved, or exists without --force; 130 interrupted (SIGINT), 143 terminated\n"
    "(SIGTERM).";

bool readSize(const QString &text, ConsoleType console, int &bytes, QString &error)
{
    if (text == QLatin1String("auto")) {
        bytes = 0;
        return true;
    }
    bool ok = false;
    const qlonglong kib = text.toLongLong(&ok, 10);
    const qlonglong largest = largestOption(console == CONSOLE_MD ? mdRomSizes : smsRomSizes);
    if (!ok || kib < 1 || kib * 1024 > largest) {
        error = QStringLiteral("--size takes a ROM size in KiB from 1 to %1, or auto; not \"%2\"")
                    .arg(largest / 1024)
                    .arg(text);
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
    parser.addOption(QCommandLineOption(kConsole, QStringLiteral("The cartridge's console: md or sms (default md)."),
                                        QStringLiteral("md|sms"), QStringLiteral("md")));
    addDriveOption(parser);
    parser.addOption(QCommandLineOption(
        kSize, QStringLiteral("ROM size in KiB, or auto (default): the size that Info finds for the cartridge."),
        QStringLiteral("KB|auto"), QStringLiteral("auto")));
    parser.addOption(QCommandLineOption(kForce, QStringLiteral("Replace an existing FILE.")));
    parser.addOption(QCommandLineOption(kJson, QStringLiteral("Print one JSON object instead of the log lines.")));
    parser.addOption(QCommandLineOption(kQuiet, QStringLiteral("No progress display.")));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info or dump"), QStringLiteral("info|dump"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Where dump saves the ROM."),
                                 QStringLiteral("[FILE]"));
}

bool readCliOptions(const QCommandLineParser &parser, CliOptions &options, QString &error)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given: info or dump");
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
    } else {
        error = QStringLiteral("unknown command \"%1\": info or dump").arg(command);
        return false;
    }

    const QString console = parser.value(kConsole);
    if (console == QLatin1String("md")) {
        options.console = CONSOLE_MD;
    } else if (console == QLatin1String("sms")) {
        options.console = CONSOLE_SMS;
    } else {
        error = QStringLiteral("--console takes md or sms; not \"%1\"").arg(console);
        return false;
    }
    if (!readSize(parser.value(kSize), options.console, options.romSize, error))
        return false;
    options.force = parser.isSet(kForce);
    options.json = parser.isSet(kJson);
    options.quiet = parser.isSet(kQuiet);
    return true;
}
