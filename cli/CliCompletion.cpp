/*
 * Builds a completion script for bash, zsh or fish as one string, from the program's tables of
 * commands and options. completionScript picks the builder by the shell's name; each builder turns
 * the table rows into fragments in its shell's syntax, then sets them into a fixed template. Text
 * from the tables is escaped first for the completion function that reads it and quoted last for
 * the shell itself. Hidden options are not offered, yet those that take a value are still known to
 * the bash and fish code that looks for the command on the line.
 */
#include "cli/CliCompletion.h"

#include <vector>

#include "cli/CliTable.h"

namespace {
// The options a person completes: every one but those for packagers.
std::vector<CliOption> shownOptions()
{
    std::vector<CliOption> shown;
    for (const CliOption &option : cliOptions()) {
        if (!option.hidden)
            shown.push_back(option);
    }
    return shown;
}

// What a shell shows beside a candidate: the description's first sentence,
// up to its first colon, bracket or semicolon.
QString summary(const QString &description)
{
    // Each mark is sought in what the one before left, so the earliest mark wins whatever the
    // order of the list: "Read it (slow): all. Then stop." shrinks to "Read it (slow): all", then
    // "Read it (slow)", then "Read it".
    QString text = description;
    for (const QString &end : {QStringLiteral(". "), QStringLiteral(": "), QStringLiteral(" ("), QStringLiteral("; ")}) {
        const int at = text.indexOf(end);
        // A mark at the very start is passed over, since cutting there would leave nothing.
        if (at > 0)
            text.truncate(at);
    }
    // A description of a single sentence has no ". " to cut at, so its full stop is still there.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// `text` in single quotes for a POSIX shell or zsh.
QString quoted(const QString &text)
{
    QString inner = text;
    // Nothing can be escaped inside these quotes, so a quote closes the string, stands escaped
    // outside it and opens it again: it's becomes 'it'\''s'.
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// `text` in single quotes for fish, where a backslash escapes too.
QString fishQuoted(const QString &text)
{
    QString inner = text;
    // Backslashes go first; done second, this would double the ones just put before the quotes.
    inner.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    inner.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Shell function names are built on this one. Hyphens become underscores, so a program called
// my-tool gets _my_tool.
QString functionName()
{
    return QLatin1Char('_') + cliProgramName().replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString header(const QString &shell)
{
    return QStringLiteral("# %1 completion for %2, made by `%2 --completion %1` from the program's own table\n"
                          "# of commands and options.\n")
        .arg(shell, cliProgramName());
}

// Every name an option is typed with: "-h", "--help".
QStringList typedNames(const CliOption &option)
{
    // Relies on cliOptionNames joining the names with a comma and a blank; a change of that
    // separator has to be made here too.
    return cliOptionNames(option).split(QStringLiteral(", "));
}

// The options that take a value, each name as typed, joined by `separator`.
QString valueOptions(const QString &separator)
{
    QStringList names;
    // Goes through the whole table, hidden options included: a person may still type one, and its
    // value must not be taken for the command. The bash script needs "|" as the separator in its
    // case pattern, the fish script a blank.
    for (const CliOption &option : cliOptions()) {
        if (option.value != CliValue::None)
            names << typedNames(option);
    }
    return names.join(separator);
}

// The commands that take a FILE, and all of them.
QStringList commandNames(bool withFilesOnly)
{
    QStringList names;
    for (const CliCommand &command : cliCommands()) {
        if (!withFilesOnly || command.maxFiles > 0)
            names << command.name;
    }
    return names;
}

// Builds the case branches for option values first, then the list of option names, and sets both
// into the template. In the script, the word before the cursor is tried against the branches
// before anything else, so an option's value is completed as such even when it begins with a
// hyphen.
QString bashScript()
{
    const QString function = functionName();
    QString cases;
    for (const CliOption &option : shownOptions()) {
        if (option.value == CliValue::None)
            continue;
        QString reply;
        switch (option.value) {
        case CliValue::Choice:
            // The choices are quoted as one word, because compgen -W takes its whole list as a
            // single argument and splits it itself.
            reply = QStringLiteral("%1_reply -W %2").arg(function, quoted(option.choices.join(QLatin1Char(' '))));
            break;
        case CliValue::File:
            reply = QStringLiteral("%1_reply -f").arg(function);
            break;
        case CliValue::Folder:
            reply = QStringLiteral("%1_reply -d").arg(function);
            break;
        // Free text has no candidates; the empty reply keeps command or file names from being
        // offered in its place.
        default:
            reply = QStringLiteral("COMPREPLY=()");
            break;
        }
        // A file option named -o and --output gives the branch "-o|--output) ..._reply -f; return
        // ;;". The return keeps the command code further down from replacing the reply.
        cases += QStringLiteral("        %1) %2; return ;;\n").arg(typedNames(option).join(QLatin1Char('|')), reply);
    }
    QStringList options;
    for (const CliOption &option : shownOptions())
        options << typedNames(option);

    QString script = header(QStringLiteral("bash"));
    // All seven values go in with one arg() call, which fills the places in a single pass, so a
    // percent sign in an inserted text is not taken for a place. The loop that looks for the
    // command steps over two words for an option with a value, and over a third when "=" stands
    // between them, as bash makes "--option=value" three words.
    script += QStringLiteral(
                  "\n"
                  "# Replies with what `compgen ARGUMENTS -- $cur` finds, one candidate a line, so that\n"
                  "# names with blanks stay whole; file and folder names are shown as such.\n"
                  "%1_reply()\n"
                  "{\n"
                  "    [[ $1 == -[fd] ]] && compopt -o filenames 2>/dev/null\n"
                  "    mapfile -t COMPREPLY < <(compgen \"$@\" -- \"$cur\")\n"
                  "}\n"
                  "\n"
                  "%1()\n"
                  "{\n"
                  "    local cur=${COMP_WORDS[COMP_CWORD]} option=\n"
                  "    ((COMP_CWORD > 0)) && option=${COMP_WORDS[COMP_CWORD-1]}\n"
                  "    # --option=value: bash splits the word at the \"=\".\n"
                  "    if [[ $cur == = ]]; then\n"
                  "        cur=\n"
                  "    elif [[ $option == = ]] && ((COMP_CWORD > 1)); then\n"
                  "        option=${COMP_WORDS[COMP_CWORD-2]}\n"
                  "    fi\n"
                  "    case $option in\n"
                  "%2"
                  "    esac\n"
                  "    if [[ $cur == -* ]]; then\n"
                  "        %1_reply -W %3\n"
                  "        return\n"
                  "    fi\n"
                  "    # The command: the first word that is neither an option nor an option's value.\n"
                  "    local i=1 command=\n"
                  "    while ((i < COMP_CWORD)); do\n"
                  "        case ${COMP_WORDS[i]} in\n"
                  "            %4)\n"
                  "                ((i += 2))\n"
                  "                [[ ${COMP_WORDS[i-1]} == = ]] && ((i++))\n"
                  "                continue ;;\n"
                  "            -*) ;;\n"
                  "            *) command=${COMP_WORDS[i]}; break ;;\n"
                  "        esac\n"
                  "        ((i++))\n"
                  "    done\n"
                  "    case $command in\n"
                  "        '') %1_reply -W %5 ;;\n"
                  "        %6) %1_reply -f ;;\n"
                  "        *) COMPREPLY=() ;;\n"
                  "    esac\n"
                  "}\n"
                  "complete -F %1 %7\n")
                  .arg(function, cases, quoted(options.join(QLatin1Char(' '))), valueOptions(QStringLiteral("|")),
                       quoted(commandNames(false).join(QLatin1Char(' '))), commandNames(true).join(QLatin1Char('|')),
                       cliProgramName());
    return script;
}

// Text inside an _arguments description's brackets.
QString zshBracketed(const QString &text)
{
    QString escaped = text;
    // The backslash goes first here as well, or the escapes added for the brackets would
    // themselves be escaped.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('['), QStringLiteral("\\["));
    escaped.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return escaped;
}

// Text in a field of an _arguments spec or a _describe entry, which colons end.
QString zshField(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return escaped;
}

// Writes one _arguments spec for each typed name of an option and one _describe entry for each
// command. _arguments handles the options and sets the state for the first two plain words; the
// case on that state then offers the commands, or files if the first word is a command that takes
// one.
QString zshScript()
{
    const QString function = functionName();
    QString specs;
    for (const CliOption &option : shownOptions()) {
        const QStringList names = typedNames(option);
        // summary runs before the escaping, so its cuts cannot split an escape sequence.
        const QString description = QLatin1Char('[') + zshBracketed(summary(option.description)) + QLatin1Char(']');
        QString value;
        switch (option.value) {
        case CliValue::None:
            break;
        case CliValue::Choice:
            // The field between the colons is the heading zsh shows over the values; the part
            // after it says where they come from, here a fixed list in brackets.
            value = QStringLiteral(":%1:(%2)").arg(zshField(option.valueName), option.choices.join(QLatin1Char(' ')));
            break;
        case CliValue::File:
            value = QStringLiteral(":%1:_files").arg(zshField(option.valueName));
            break;
        case CliValue::Folder:
            value = QStringLiteral(":%1:_files -/").arg(zshField(option.valueName));
            break;
        case CliValue::Text:
            // The single blank as the action makes zsh show the heading and offer no matches.
            value = QStringLiteral(":%1: ").arg(zshField(option.valueName));
            break;
        }
        // A value in the same word after "=" or in the next word.
        const QString takes = option.value == CliValue::None ? QString() : QStringLiteral("=");
        // -h, --help and -v, --version end the program: nothing goes with them.
        const QString excludes = option.names.contains(QStringLiteral("help")) ||
                                         option.names.contains(QStringLiteral("help-all")) ||
                                         option.names.contains(QStringLiteral("version"))
                                     ? QStringLiteral("(- *)")
                                 : option.repeatable ? QStringLiteral("*")
                                 : names.size() > 1  ? QStringLiteral("(%1)").arg(names.join(QLatin1Char(' ')))
                                                     : QString();
        // For -o and --output with a file value called FILE, the second spec reads '(-o
        // --output)--output=[...]:FILE:_files'. The list in front stops zsh from offering either
        // name once one is on the line; a repeatable option has "*" there instead and stays on
        // offer.
        for (const QString &name : names)
            specs += QStringLiteral("    %1 \\\n").arg(quoted(excludes + name + takes + description + value));
    }
    QString commands;
    // _describe splits an entry at its first unescaped colon, so a colon in the name has to be
    // escaped.
    for (const CliCommand &command : cliCommands())
        commands += QStringLiteral("    %1\n").arg(quoted(zshField(command.name) + QLatin1Char(':') + summary(command.description)));

    // zsh looks for the #compdef tag on the first line of a completion file, so it has to come
    // before the header comment.
    QString script = QStringLiteral("#compdef %1\n").arg(cliProgramName()) + header(QStringLiteral("zsh"));
    script += QStringLiteral(
                  "\n"
                  "%1() {\n"
                  "  local -a commands\n"
                  "  commands=(\n"
                  "%2"
                  "  )\n"
                  "  local curcontext=$curcontext state line\n"
                  "  _arguments -s -S \\\n"
                  "%3"
                  "    '1:command:->command' \\\n"
                  "    '2:file:->file' && return 0\n"
                  "  case $state in\n"
                  "    command) _describe -t commands command commands ;;\n"
                  "    file) case $line[1] in\n"
                  "      %4) _files ;;\n"
                  "    esac ;;\n"
                  "  esac\n"
                  "}\n"
                  "\n"
                  "%1 \"$@\"\n")
                  .arg(function, commands, specs, commandNames(true).join(QLatin1Char('|')));
    return script;
}

// Writes helper functions that find the command on the line, then one complete line for each
// command and each shown option. The conditions given with -n call those helpers every time, so
// what is offered follows what has been typed so far.
QString fishScript()
{
    const QString program = cliProgramName();
    // The second underscore follows fish's custom for helper functions: my-tool gets
    // __my_tool_command and its companions.
    const QString function = QStringLiteral("_") + functionName();
    QString script = header(QStringLiteral("fish"));
    // File names are turned off for the program as a whole and turned on again only where a
    // command that takes a file has been typed. The first word is dropped from the list because it
    // is the program itself. In the takes_file helper, set passes on the status of the command it
    // runs, so "and contains" is skipped when no command was found.
    script += QStringLiteral(
                  "\n"
                  "# Prints the command: the first word that is neither an option nor an option's value.\n"
                  "function %1_command\n"
                  "    set -l words (commandline -opc)\n"
                  "    set -e words[1]\n"
                  "    set -l skip 0\n"
                  "    for word in $words\n"
                  "        if test $skip = 1\n"
                  "            set skip 0\n"
                  "            continue\n"
                  "        end\n"
                  "        switch $word\n"
                  "            case %2\n"
                  "                set skip 1\n"
                  "            case '-*'\n"
                  "            case '*'\n"
                  "                echo $word\n"
                  "                return 0\n"
                  "        end\n"
                  "    end\n"
                  "    return 1\n"
                  "end\n"
                  "\n"
                  "function %1_needs_command\n"
                  "    not %1_command >/dev/null\n"
                  "end\n"
                  "\n"
                  "function %1_takes_file\n"
                  "    set -l command (%1_command)\n"
                  "    and contains -- $command %3\n"
                  "end\n"
                  "\n"
                  "complete -c %4 -f\n"
                  "complete -c %4 -n %1_takes_file -F\n")
                  .arg(function, valueOptions(QStringLiteral(" ")), commandNames(true).join(QLatin1Char(' ')), program);
    // The condition stops these names from being offered once a command stands on the line.
    for (const CliCommand &command : cliCommands())
        script += QStringLiteral("complete -c %1 -n %2_needs_command -a %3 -d %4\n")
                      .arg(program, function, fishQuoted(command.name), fishQuoted(summary(command.description)));
    for (const CliOption &option : shownOptions()) {
        QString line = QStringLiteral("complete -c %1").arg(program);
        // Names are stored without hyphens, and fish wants to know their kind: h and help become "
        // -s h -l help".
        for (const QString &name : option.names)
            line += (name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + name;
        switch (option.value) {
        case CliValue::None:
            break;
        case CliValue::Choice:
            // -x both requires a value and turns file names off, so only the listed choices show.
            line += QStringLiteral(" -x -a %1").arg(fishQuoted(option.choices.join(QLatin1Char(' '))));
            break;
        case CliValue::File:
            line += QStringLiteral(" -r -F");
            break;
        case CliValue::Folder:
            // -F would offer plain files too, so file names stay off and fish's own directory
            // function supplies the candidates for the word at the cursor.
            line += QStringLiteral(" -x -a '(__fish_complete_directories (commandline -ct))'");
            break;
        case CliValue::Text:
            line += QStringLiteral(" -x");
            break;
        }
        script += line + QStringLiteral(" -d ") + fishQuoted(summary(option.description)) + QLatin1Char('\n');
    }
    return script;
}
}   // namespace

// Each name here needs its branch in completionScript, which returns an empty string for a name it
// does not match.
QStringList completionShells()
{
    return {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
}

// The comparison is exact, capitals included: "Bash" gives an empty string.
QString completionScript(const QString &shell)
{
    if (shell == QLatin1String("bash"))
        return bashScript();
    if (shell == QLatin1String("zsh"))
        return zshScript();
    if (shell == QLatin1String("fish"))
        return fishScript();
    return {};
}
