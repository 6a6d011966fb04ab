// harix-dump's commands and options, declared once: the parser, the help
// text and the shell completion scripts are all made from these tables, so
// none of them can name an option or a value that the others do not know.
// A new option is one row here (and its reading in CliOptions.cpp).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What an option's value is, for the help text and for the shells.
enum class CliValue {
    None,     // a flag: no value
    Choice,   // one of `choices`
    File,     // a file name
    Folder,   // a folder's name
    Text,     // anything else (a number, a template)
};

struct CliOption {
    QStringList names;      // a one-letter name first where there is one: {"h", "help"}
    CliValue value = CliValue::None;
    QString valueName;      // shown after the option: "KB|auto", "FILE"
    QString description;    // one sentence or a few, as the help shows them
    QStringList choices;    // CliValue::Choice: every value the option takes
    QString defaultValue;   // empty: none
    bool repeatable = false;   // may be given more than once
    bool hidden = false;       // shown only by --help-all
};

enum class CliCommandKind { Info, Dump, Verify, ReadSave, WriteSave, Help };

struct CliCommand {
    QString name;          // as typed: "read-save"
    CliCommandKind kind;
    int minFiles;          // FILE arguments it needs
    int maxFiles;          // and takes at most
    QString description;   // for the help, and the shells that show descriptions
};

// The options, in the order the help lists them. The consoles must be
// registered first: --console takes their keys.
std::vector<CliOption> cliOptions();
// The commands, in the order the help lists them.
const std::vector<CliCommand> &cliCommands();
// The command of that name, or null.
const CliCommand *cliCommandNamed(const QString &name);
// "info, dump, verify, read-save, write-save or help": for messages.
QString cliCommandList();
// "a, b or c".
QString cliWordList(const QStringList &words);
// An option's names as typed: "-h, --help".
QString cliOptionNames(const CliOption &option);

// The program's name, as the help, the errors and the scripts show it.
inline QString cliProgramName()
{
    return QStringLiteral("harix-dump");
}
