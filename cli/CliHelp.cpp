/*
 * Lays out the text for --help from the tables of commands and options, followed by fixed
 * paragraphs on output and exit codes. cliHelpText passes each table row to entry and each longer
 * passage to paragraph; both break their lines through wrapped, which keeps the text within one
 * width. Every piece ends with its own line break, so the caller adds one more only where it wants
 * an empty line.
 */
#include "cli/CliHelp.h"

#include <QStringList>

#include "cli/CliTable.h"

namespace {
constexpr int kWidth = 79;        // the text fits an 80-column terminal
constexpr int kDescribeAt = 24;   // the column where descriptions start

// `text` broken into lines of at most `width` characters at blanks.
QStringList wrapped(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank that would join the word to the line. A word longer than the width is
        // not split: it gets a line of its own, which then runs over.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// "  NAME   description", the description wrapped and indented; a name too
// long for its column puts the description on the next line.
QString entry(const QString &name, const QString &description)
{
    QString text = QStringLiteral("  ") + name;
    // Descriptions get 79 - 24 = 55 characters a line. An empty one gives no lines, and the name
    // then stands alone.
    const QStringList lines = wrapped(description, kWidth - kDescribeAt);
    const QString indent(kDescribeAt, QLatin1Char(' '));
    for (int i = 0; i < lines.size(); ++i) {
        // At least two blanks must part the name from its description. A name of 20 characters
        // makes 22 with the indent and gets two; one of 21 leaves room for one blank only, so its
        // description moves to the next line.
        if (i == 0 && text.size() < kDescribeAt - 1)
            text += QString(kDescribeAt - text.size(), QLatin1Char(' ')) + lines[i];
        else
            text += QLatin1Char('\n') + indent + lines[i];
    }
    return text + QLatin1Char('\n');
}

QString paragraph(const QString &text)
{
    return wrapped(text, kWidth).join(QLatin1Char('\n')) + QLatin1Char('\n');
}
}   // namespace

QString cliHelpText(bool all)
{
    const QString program = cliProgramName();
    QString text = QStringLiteral("Usage: %1 [OPTION]... COMMAND [FILE]\n").arg(program);
    text += QStringLiteral("Reads Mega Drive and Master System cartridges with the Harix USB dumper.\n\nCommands:\n");
    for (const CliCommand &command : cliCommands()) {
        // A command that takes no file shows nothing, one that can do without shows [FILE] in
        // brackets, and one that needs it shows FILE bare.
        const QString file = command.maxFiles == 0 ? QString()
                             : command.minFiles == 0 ? QStringLiteral(" [FILE]")
                                                     : QStringLiteral(" FILE");
        text += entry(command.name + file, command.description);
    }
    text += QStringLiteral("\nOptions:\n");
    for (const CliOption &option : cliOptions()) {
        // With `all` set, the options marked hidden are listed too, in their place in the table.
        if (option.hidden && !all)
            continue;
        const QString value = option.valueName.isEmpty() ? QString() : QLatin1Char(' ') + option.valueName;
        text += entry(cliOptionNames(option) + value, option.description);
    }
    // Qt takes this argument away before the program parses its own, so it is written out here and
    // not drawn from the option table.
    if (all) {
        text += QStringLiteral("\nRead by Qt itself, before %1 sees the arguments:\n").arg(program);
        text += entry(QStringLiteral("-qmljsdebugger=VALUE"),
                      QStringLiteral("Qt's QML and JavaScript debugger; this program has no QML."));
    }
    text += QLatin1Char('\n');
    text += paragraph(QStringLiteral(
        "Log lines go to standard output and errors, each with its reason, to standard error. FILE - is "
        "standard output: the ROM or the save goes there, the log lines go to standard error, and no report "
        "is saved; refused when standard output is a terminal."));
    text += QLatin1Char('\n');
    // The numbers are typed into the text and not taken from the exit code constants: a code that
    // changes there, or an outcome that moves to another code in cliEnding, has to be changed here
    // by hand.
    text += paragraph(QStringLiteral(
        "Exit codes: 0 done; 1 the operation failed (read error, paging command not sent, device changed, "
        "cancelled); 2 usage error (unknown option, bad size, size unknown for auto); 3 no dumper found or in "
        "use; 4 the file could not be saved, or exists without --force; 5 the header's checksum does not "
        "match, the dump was settled by majority or a line is suspect and nothing verifies it, or with "
        "--require-verified the dump is no known dump (a dump is saved all the same); 130 interrupted "
        "(SIGINT), 143 terminated (SIGTERM)."));
    return text;
}

QString cliHelpHint()
{
    return QStringLiteral("Try '%1 --help'.").arg(cliProgramName());
}
