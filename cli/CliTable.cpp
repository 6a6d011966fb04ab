/*
 * Holds the tables of options and commands from which the parser is set up and the typed values
 * are checked, and the helpers that word them for messages. The choices for consoles, mappers and
 * save types are gathered from the core's own lists, so the consoles must be registered before
 * cliOptions is called. cliOptions builds its list anew on each call, while cliCommands keeps one
 * static table that the other command functions search and point into. The small builder functions
 * fill in the fields that an option of their kind leaves empty.
 */
#include "cli/CliTable.h"

#include <QCommandLineOption>

#include "cli/CliCompletion.h"
#include "core/ConsoleProfile.h"
#include "core/DriveOption.h"
#include "core/SaveType.h"

namespace {
// "md", "sms": the keys of the registered consoles.
QStringList consoleKeys()
{
    // Keeps the order of consoleProfiles(), which matters: cliOptions makes the first key the
    // default of --console.
    QStringList keys;
    for (const ConsoleProfile *profile : consoleProfiles())
        keys << profile->key;
    return keys;
}

// "auto", "sram", "eeprom-sega", ...: every save type's key.
QStringList saveTypeKeys()
{
    // These are the words that readCliOptions turns back into a SaveType with saveTypeOfKey.
    QStringList keys;
    for (SaveType type : allSaveTypes())
        keys << QString::fromLatin1(saveTypeKey(type));
    return keys;
}
// "auto" and every registered console's mappers, each once.
QStringList mapperKeys()
{
    // "auto" is put in by hand and is handled apart from the profiles' keys. The flat list no
    // longer tells which console a mapper belongs to, so readCliOptions checks the key again
    // against the chosen console.
    QStringList keys{QStringLiteral("auto")};
    for (const ConsoleProfile *profile : consoleProfiles()) {
        for (const MapperOption &mapper : profile->mappers) {
            if (!keys.contains(mapper.key))
                keys << mapper.key;
        }
    }
    return keys;
}

// "none or ssf2 for md, sega or codemasters for sms".
QString mappersByConsole()
{
    QStringList parts;
    for (const ConsoleProfile *profile : consoleProfiles()) {
        QStringList keys;
        for (const MapperOption &mapper : profile->mappers)
            keys << mapper.key;
        // A console without mappers is left out, as it would read " for " and its key with nothing
        // before it.
        if (!keys.isEmpty())
            parts << QStringLiteral("%1 for %2").arg(cliWordList(keys), profile->key);
    }
    return parts.join(QStringLiteral(", "));
}

}   // namespace

namespace {
// The braces fill CliOption by position: names, kind of value, value name, description, choices,
// default and two marks that start as false. A field moved in the struct has to move in all three
// builders. The empty value name is what makes Qt take the option as a flag.
CliOption flag(const QStringList &names, const QString &description)
{
    return {names, CliValue::None, {}, description, {}, {}, false, false};
}

// readChoices passes over these options, so a value with rules of its own, such as --size or
// --ram-size, needs a check in CliOptions.cpp.
CliOption valued(const QStringList &names, CliValue value, const QString &valueName, const QString &description,
                 const QString &defaultValue = QString())
{
    return {names, value, valueName, description, {}, defaultValue, false, false};
}

// The Choice kind is what makes readChoices compare the typed value with `choices`. The default is
// not compared when the option is absent, so it has to be a word the reading code accepts.
CliOption choice(const QStringList &names, const QStringList &choices, const QString &valueName,
                 const QString &description, const QString &defaultValue = QString())
{
    return {names, CliValue::Choice, valueName, description, choices, defaultValue, false, false};
}

// Takes a copy, marks it and returns it, so it can wrap another builder, as in
// repeatable(valued(...)). hidden works the same way.
CliOption repeatable(CliOption option)
{
    option.repeatable = true;
    return option;
}

CliOption hidden(CliOption option)
{
    option.hidden = true;
    return option;
}
}   // namespace

std::vector<CliOption> cliOptions()
{
    const QStringList keys = consoleKeys();
    // The drive option's names, value name and description come from driveOption(), so its wording
    // is changed there and not in this table.
    const QCommandLineOption drive = driveOption();
    const QStringList mappers = mapperKeys();
    // Where an option has a short and a long name, the long one comes last: readChoices looks
    // options up by names.last() and prints it after "--". keys.value(0) gives an empty string
    // when no console is registered, where keys.first() would be invalid.
    std::vector<CliOption> options{
        choice({"console"}, keys, keys.join(QLatin1Char('|')),
               QStringLiteral("The cartridge's console: %1 (default %2; verify tells it from the file's name).")
                   .arg(cliWordList(keys), keys.value(0)),
               keys.value(0)),
        valued(drive.names(), CliValue::Folder, drive.valueName(), drive.description()),
        valued({"size"}, CliValue::Text, "KB|auto",
               "ROM size in KiB, or auto (default): the size that Info finds for the cartridge.", "auto"),
        choice({"mapper"}, mappers, mappers.join(QLatin1Char('|')),
               QStringLiteral("The cartridge's mapper: auto (default: the one its header asks for, else none), or %1.")
                   .arg(mappersByConsole()),
               QStringLiteral("auto")),
        valued({"output-dir"}, CliValue::Folder, "DIR",
               "Where dump and read-save put a file they name (default: the current folder)."),
        valued({"name"}, CliValue::Text, "TEMPLATE",
               "The name dump and read-save give a file when no FILE is given, without its extension: text and "
               "the fields {title}, {console}, {crc32} and {date} (default {title})."),
        flag({"force"}, "Replace an existing file."),
        flag({"json"}, "Print one JSON object on standard output instead of the log lines, errors included."),
        flag({"quiet"}, "No progress display."),
        repeatable(valued({"dat"}, CliValue::File, "FILE",
                          "A list of known dumps (Logiqx XML, or a software list: a MAME hash file) to check a "
                          "dump or a verified file against; may be repeated.")),
        flag({"no-saved-dats"}, "Leave out the lists the window remembers."),
        flag({"no-report"}, "Save no report beside the dump or the save (FILE.txt: hashes, dumper, reads)."),
        choice({"read-twice"}, {"auto", "always", "never"}, "auto|always|never",
               "When to read the ROM a second time and compare: auto (default: when no list, table or header "
               "checksum vouches for it), always or never. Blocks that differ are read again until they settle "
               "by majority.",
               "auto"),
        flag({"verify-read"}, "The same as --read-twice always."),
        flag({"require-verified"}, "Exit with 5 when the dump is no known dump."),
        valued({"ram-size"}, CliValue::Text, "KB",
               "Save size in KiB, or in bytes with a B suffix (128B): 8, 16 or 32 for the Master System (default "
               "8); for a Mega Drive cartridge whose header declares none, read-save reads this much; a serial "
               "EEPROM holds 128B, 256B, 1, 2 or 8."),
        choice({"save-type"}, saveTypeKeys(), "TYPE",
               "Where the cartridge keeps its save: auto (default: as its header or the table of EEPROM "
               "cartridges tells), sram, or a Mega Drive serial EEPROM on the Sega, Acclaim, EA or Codemasters "
               "wiring.",
               "auto"),
        flag({"h", "help"}, "Show this help and exit."),
        flag({"help-all"}, "Show this help with the options for packagers and the one that Qt reads, and exit."),
        flag({"v", "version"}, "Show the program's name and version and exit."),
        hidden(choice({"completion"}, completionShells(), "SHELL",
                      "Print the completion script for SHELL (bash, zsh or fish) and exit.")),
    };
    return options;
}

const std::vector<CliCommand> &cliCommands()
{
    // Built on the first call and kept until the program ends, which lets cliCommandNamed return
    // pointers into it. The two numbers are the fewest and the most files a command takes: 0, 1
    // makes FILE optional for dump, and 1, 1 makes it required for verify.
    static const std::vector<CliCommand> commands{
        {"info", CliCommandKind::Info, 0, 0, "Report the dumper and identify the cartridge."},
        {"dump", CliCommandKind::Dump, 0, 1,
         "Save the ROM to FILE (default: named after the cartridge, else cartridge.md or cartridge.sms, "
         "in --output-dir); - writes it to standard output."},
        {"verify", CliCommandKind::Verify, 1, 1,
         "Check a saved ROM against its header's checksum and the lists of known dumps (the console from the "
         "name: .md .bin .gen or .sms .gg)."},
        {"read-save", CliCommandKind::ReadSave, 0, 1,
         "Save the cartridge's save RAM to FILE (default: named after the cartridge, with .srm); - writes it "
         "to standard output."},
        {"write-save", CliCommandKind::WriteSave, 1, 1,
         "Put the save in FILE on the cartridge, after keeping the cartridge's own save in the user's data "
         "folder; asks first on a terminal, else needs --force."},
        {"help", CliCommandKind::Help, 0, 0, "Show this help."},
    };
    return commands;
}

// The whole name must match, capitals included: "Dump" and "read" both give null, which
// readCommand reports as an unknown command.
const CliCommand *cliCommandNamed(const QString &name)
{
    for (const CliCommand &command : cliCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// With the table above this gives "info, dump, verify, read-save, write-save or help".
QString cliCommandList()
{
    QStringList names;
    for (const CliCommand &command : cliCommands())
        names << command.name;
    return cliWordList(names);
}

QString cliWordList(const QStringList &words)
{
    // No words give an empty string and one word gives itself. This also guards last() below,
    // which needs a list that is not empty.
    if (words.size() < 2)
        return words.join(QString());
    // The last word is split off to follow "or": auto, always and never become "auto, always or
    // never".
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           words.last();
}

// Gives the names as they are typed: a one-letter name gets one dash and a longer one two, so
// {"h", "help"} becomes "-h, --help".
QString cliOptionNames(const CliOption &option)
{
    QStringList typed;
    for (const QString &name : option.names)
        typed << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return typed.join(QStringLiteral(", "));
}
