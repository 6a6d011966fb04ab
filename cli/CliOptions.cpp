/*
 * Turns a parsed command line into one CliOptions, or stops at the first usage error with its
 * reason. addCliOptions declares the table's options on the parser; once the caller has parsed,
 * readCliOptions reads the positional arguments first, because the command decides how FILE and
 * the output options are judged. The console is settled next, since the size, the mapper and the
 * save type are checked against its profile. The result is filled while the checks run, so after a
 * false return it is partly set and not to be used. asksForJson works on the raw arguments and
 * needs no parser.
 */
#include "cli/CliOptions.h"

#include <QCommandLineParser>

#include "core/ConsoleProfile.h"
#include "core/DumpFileName.h"
#include "core/SaveType.h"

namespace {
// These names must match the long names in cliOptions(): Qt finds an option by its name at run
// time, so a name changed in one place alone compiles and then reads as an option that was not
// given.
const QString kConsole = QStringLiteral("console");
const QString kSize = QStringLiteral("size");
const QString kOutputDir = QStringLiteral("output-dir");
const QString kName = QStringLiteral("name");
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
const QString kSaveType = QStringLiteral("save-type");

// "8" is 8 KiB, "128B" 128 bytes; a save is at most 64 KiB.
bool readRamSize(const QString &text, int &bytes, QString &error)
{
    // Only a capital B marks bytes: "128b" stays whole, does not convert and is refused. A lone
    // "B" leaves an empty text, which is no number either.
    const bool inBytes = text.endsWith(QLatin1Char('B'));
    bool ok = false;
    const qlonglong number = (inBytes ? text.chopped(1) : text).toLongLong(&ok, 10);
    constexpr qlonglong kLargest = 65536;
    // The limit is in the unit that was typed: 65536 with the suffix, 64 without. So "64" and
    // "65536B" both end as 65536 bytes, while "65" is refused. Checking before the multiplication
    // also keeps the later cast to int in range.
    if (!ok || number < 1 || number > (inBytes ? kLargest : kLargest / 1024)) {
        error = QStringLiteral("--ram-size takes a save size in KiB from 1 to 64, or in bytes with a B suffix "
                               "(128B); not \"%1\"")
                    .arg(text);
        return false;
    }
    bytes = int(inBytes ? number : number * 1024);
    return true;
}
const QString kMapper = QStringLiteral("mapper");

bool readSize(const QString &text, const ConsoleProfile &console, int &bytes, QString &error)
{
    if (text == QLatin1String("auto")) {
        bytes = 0;
        return true;
    }
    bool ok = false;
    const qlonglong kib = text.toLongLong(&ok, 10);
    // The limit follows the console, so the same number may pass for one and fail for another.
    // With a largest ROM of 4194304 bytes, 4096 passes and 4097 is refused.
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

// Every option with a fixed list of values was given one of them.
bool readChoices(const QCommandLineParser &parser, QString &error)
{
    // Options that were not typed are skipped, so a default from the table is not checked here.
    // values() returns each use of an option: in "--console md --console xyz" both words are
    // checked, not just the one that value() would give.
    for (const CliOption &option : cliOptions()) {
        if (option.value != CliValue::Choice || !parser.isSet(option.names.last()))
            continue;
        for (const QString &value : parser.values(option.names.last())) {
            if (!option.choices.contains(value)) {
                error = QStringLiteral("--%1 takes %2; not \"%3\"").arg(option.names.last(), cliWordList(option.choices), value);
                return false;
            }
        }
    }
    return true;
}

bool readCommand(const QStringList &arguments, CliOptions &options, QString &error)
{
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given: %1").arg(cliCommandList());
        return false;
    }
    // The first positional argument is the command and the rest are its files. The pointer leads
    // into the static table of cliCommands(), so it stays valid.
    const CliCommand *command = cliCommandNamed(arguments.first());
    if (!command) {
        error = QStringLiteral("unknown command \"%1\": %2").arg(arguments.first(), cliCommandList());
        return false;
    }
    options.command = command->kind;
    options.commandName = command->name;
    // The command itself is not counted: "verify a.md" has two arguments and one file.
    const int files = arguments.size() - 1;
    if (files < command->minFiles || files > command->maxFiles) {
        // The message follows from the command's limits: a maximum of 0 gives "takes no file", 0
        // to 1 "one file at most", and 1 to 1 "one file".
        error = command->maxFiles == 0   ? QStringLiteral("%1 takes no file").arg(command->name)
                : command->minFiles == 0 ? QStringLiteral("%1 takes one file at most").arg(command->name)
                                         : QStringLiteral("%1 takes one file").arg(command->name);
        return false;
    }
    // value(1) gives an empty string when there is no second argument, and an empty file later
    // means that none was named.
    options.file = arguments.value(1);
    return true;
}

// FILE "-", --output-dir and --name: where a saved file goes.
bool readOutput(const QCommandLineParser &parser, CliOptions &options, QString &error)
{
    const bool saves = options.command == CliOptions::Command::Dump || options.command == CliOptions::Command::ReadSave;
    // A file that is read is a file: standard input is not read in its place.
    if (!saves && options.file == QLatin1String("-")) {
        error = QStringLiteral("%1 reads a file; - (standard input) is not read: name the file")
                    .arg(options.commandName);
        return false;
    }
    // For the commands that save nothing, --output-dir and --name are not read: the fields keep
    // their empty defaults and toStdout stays false.
    if (!saves)
        return true;
    options.toStdout = options.file == QLatin1String("-");
    options.outputDir = parser.value(kOutputDir);
    options.nameTemplate = parser.value(kName);
    // Asks whether the options were typed, not whether they have text, so that --name "" still
    // counts as naming a file.
    const bool naming = parser.isSet(kOutputDir) || parser.isSet(kName);
    // Relies on options.json, which readCliOptions sets before it calls this function.
    if (options.toStdout && options.json) {
        error = QStringLiteral("--json and FILE - would both write to standard output");
        return false;
    }
    if (naming && !options.file.isEmpty()) {
        error = options.toStdout ? QStringLiteral("--output-dir and --name name a file; FILE - is standard output")
                                 : QStringLiteral("--output-dir and --name name the file when no FILE is given");
        return false;
    }
    // An empty outputDir stands for the current folder. One that was typed empty, say from an
    // unset shell variable, is refused, so that the file does not land there unnoticed.
    if (parser.isSet(kOutputDir) && options.outputDir.isEmpty()) {
        error = QStringLiteral("--output-dir takes a folder");
        return false;
    }
    QString why;
    // An empty template is caught before checkNameTemplate runs. That leaves `why` empty, and the
    // message falls back to "text and fields".
    if (parser.isSet(kName) && (options.nameTemplate.isEmpty() || !checkNameTemplate(options.nameTemplate, &why))) {
        error = QStringLiteral("--name takes a name template: %1; not \"%2\"")
                    .arg(why.isEmpty() ? QStringLiteral("text and fields") : why, options.nameTemplate);
        return false;
    }
    return true;
}
}   // namespace

void addCliOptions(QCommandLineParser &parser)
{
    // Qt takes an option with an empty value name as a flag without a value, so the table's
    // valueName also decides whether the next word belongs to the option.
    for (const CliOption &option : cliOptions())
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName, option.defaultValue));
    parser.addPositionalArgument(QStringLiteral("command"), cliCommandList());
    parser.addPositionalArgument(QStringLiteral("FILE"), QString(), QStringLiteral("[FILE]"));
}

bool readCliOptions(const QCommandLineParser &parser, CliOptions &options, QString &error)
{
    // readCommand comes first: readOutput below and the verify case need the command and the file
    // that it stores.
    if (!readCommand(parser.positionalArguments(), options, error) || !readChoices(parser, error))
        return false;
    options.json = parser.isSet(kJson);
    if (!readOutput(parser, options, error))
        return false;
    // When --console is absent, value() gives the table's default, the first registered console.
    options.console = consoleProfileByKey(parser.value(kConsole));
    // verify tells the console from the file's name unless told.
    if (options.command == CliOptions::Command::Verify && !parser.isSet(kConsole)) {
        options.console = consoleProfileForFile(options.file);
        if (!options.console) {
            error = QStringLiteral("cannot tell the console from \"%1\": give --console").arg(options.file);
            return false;
        }
    }
    // The code below dereferences the console, so a null profile has to end here.
    if (!options.console) {
        error = QStringLiteral("--console takes a console's key; not \"%1\"").arg(parser.value(kConsole));
        return false;
    }
    if (!readSize(parser.value(kSize), *options.console, options.romSize, error))
        return false;
    const QString mapper = parser.value(kMapper);
    if (mapper != QLatin1String("auto")) {
        // readChoices let through the mapper keys of all consoles; this narrows them to the chosen
        // one. "--mapper ssf2 --console sms" passes there and fails here. For auto the field stays
        // empty.
        if (!options.console->mapperOption(mapper)) {
            QStringList keys;
            for (const MapperOption &option : options.console->mappers)
                keys << option.key;
            error = QStringLiteral("--mapper %1 is no mapper of %2 cartridges: auto, %3")
                        .arg(mapper, options.console->key, cliWordList(keys));
            return false;
        }
        options.mapper = mapper;
    }
    options.force = parser.isSet(kForce);
    options.quiet = parser.isSet(kQuiet);
    options.dats = parser.values(kDat);
    options.savedDats = !parser.isSet(kNoSavedDats);
    // A report lies beside a saved file, and with FILE "-" there is none to lie beside.
    options.writeReport = !parser.isSet(kNoReport) && !options.toStdout;
    const QString readTwice = parser.value(kReadTwice);
    // readChoices has already limited the word to three, so the last branch is auto.
    options.readPolicy = readTwice == QLatin1String("always")  ? DumpWorker::ReadPolicy::Always
                         : readTwice == QLatin1String("never") ? DumpWorker::ReadPolicy::Never
                                                               : DumpWorker::ReadPolicy::WhenNotVerified;
    // Applied after --read-twice, so --verify-read wins even over "--read-twice never".
    if (parser.isSet(kVerifyRead))
        options.readPolicy = DumpWorker::ReadPolicy::Always;
    options.requireVerified = parser.isSet(kRequireVerified);
    if (parser.isSet(kRamSize) && !readRamSize(parser.value(kRamSize), options.ramSize, error))
        return false;
    // A save type of another console's cartridges is a mistake, not a wish.
    const std::optional<SaveType> saveType = saveTypeOfKey(parser.value(kSaveType).toLatin1().constData());
    if (!saveType) {
        error = QStringLiteral("--save-type takes one of its choices; not \"%1\"").arg(parser.value(kSaveType));
        return false;
    }
    // Auto fits any console. Any other type must be among the ramTypes of the console chosen
    // above, which is why this check comes after the console is known.
    if (*saveType != SaveType::Auto && !hasOption(options.console->ramTypes, int32_t(*saveType))) {
        error = QStringLiteral("--save-type %1 is no save type of %2 cartridges")
                    .arg(parser.value(kSaveType), options.console->fullName);
        return false;
    }
    options.saveType = *saveType;
    return true;
}

bool asksForJson(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // After "--" a word is an argument, not an option: in "dump -- --json" it names a file.
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}
