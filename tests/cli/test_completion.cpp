// The shell completion scripts the build makes and installs, run in each
// shell as a person pressing Tab would: bash through its completion
// function, zsh on a pseudo-terminal, fish through `complete -C`. What
// they offer comes from the option table: every option, every value of an
// option with fixed values, the commands, and files or folders where a
// name goes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "cli/CliTable.h"
#include "consoles/Consoles.h"

namespace {
const QString kScripts = QStringLiteral(HARIX_COMPLETION_DIR);

// The candidates a shell offers for `line` (the cursor at its end), in a
// folder that holds "a file.md", "b.md" and the folder "sub"; sorted, each
// once, folder names without their trailing slash. Empty with `error` set
// when the shell could not be run. `home`: the shell's home, apart from the
// folder, for what a shell keeps there.
QStringList complete(const QString &shell, const QString &line, const QString &folder, const QString &home,
                     QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No user's settings: a shell of its own.
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("TERM", "xterm");
    process.setProcessEnvironment(environment);
    if (shell == "bash") {
        // bash splits the line at blanks and around "=" (COMP_WORDBREAKS);
        // the cursor's word is the last, empty after a blank.
        QStringList words;
        for (const QString &word : line.split(' ')) {
            const int equals = word.indexOf('=');
            if (equals < 0) {
                words << word;
                continue;
            }
            words << word.left(equals) << "=";
            if (equals + 1 < word.size())
                words << word.mid(equals + 1);
        }
        const QString script = QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                              "_harix_dump; printf '%s\\n' \"${COMPREPLY[@]}\"");
        process.start("bash", QStringList{"--norc", "--noprofile", "-c", script, "bash", kScripts + "/harix-dump.bash"} +
                                  words);
    } else if (shell == "zsh") {
        process.start("zsh", {"-f", QStringLiteral(HARIX_ZSH_HARNESS), kScripts, line});
    } else {
        process.start("fish", {"--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                               kScripts + "/harix-dump.fish", line});
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        *error = shell + " did not end: " + process.errorString();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = shell + " failed: " + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QStringList candidates;
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
    if (shell == "zsh") {
        QRegularExpressionMatchIterator match = QRegularExpression("<<(.*)>>").globalMatch(out);
        while (match.hasNext())
            candidates << match.next().captured(1).replace("\\ ", " ");
    } else {
        for (const QString &entry : out.split('\n', Qt::SkipEmptyParts))
            candidates << entry.section('\t', 0, 0);   // fish: the description after a tab
    }
    for (QString &candidate : candidates) {
        if (candidate.endsWith('/'))
            candidate.chop(1);
        // fish completes "--read-twice=" with the option before each value.
        candidate = candidate.section('=', -1);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}
}   // namespace

class CompletionTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerConsoles();
        QVERIFY(folder_.isValid() && home_.isValid());
        QVERIFY(QFile(folder_.filePath("a file.md")).open(QIODevice::WriteOnly));
        QVERIFY(QFile(folder_.filePath("b.md")).open(QIODevice::WriteOnly));
        QVERIFY(QDir(folder_.path()).mkdir("sub"));
    }

    // bash: sourcing the script registers its function for the program.
    void bashRegistersTheProgram()
    {
        QProcess process;
        process.start("bash", {"--norc", "--noprofile", "-c", "source \"$1\" && complete -p harix-dump", "bash",
                               kScripts + "/harix-dump.bash"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                 QStringLiteral("complete -F _harix_dump harix-dump"));
    }

    void completes_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("candidates");
        const QStringList files{"a file.md", "b.md", "sub"};
        QStringList commands;
        for (const CliCommand &command : cliCommands())
            commands << command.name;
        // Every option a person may type, from the table: a new option
        // completes without a change to the scripts' maker.
        QStringList longOptions;
        for (const CliOption &option : cliOptions()) {
            if (!option.hidden)
                longOptions << "--" + option.names.last();
        }
        for (const QString shell : {"bash", "zsh", "fish"}) {
            const auto row = [&shell](const QString &name, const QString &line, const QStringList &candidates) {
                QTest::newRow(qPrintable(shell + ": " + name)) << shell << line << sorted(candidates);
            };
            row("a long option's start", "harix-dump --con", {"--console"});
            row("every long option", "harix-dump --", longOptions);
            row("the commands", "harix-dump ", commands);
            row("the commands after an option's value", "harix-dump --console sms ", commands);
            row("a command's start", "harix-dump --quiet re", {"read-save"});
            row("a file after dump", "harix-dump dump ", files);
            row("a file after verify and its option", "harix-dump --console md verify b", {"b.md"});
            row("no file after info", "harix-dump info ", {});
            row("a folder for --drive", "harix-dump --drive ", {"sub"});
            row("a folder for --output-dir", "harix-dump --output-dir s", {"sub"});
            row("a file for --dat", "harix-dump --dat ", files);
            row("--console=", "harix-dump --console=", {"md", "sms"});
            // Every option with fixed values offers exactly those.
            for (const CliOption &option : cliOptions()) {
                if (option.value == CliValue::Choice && !option.hidden)
                    row("the values of --" + option.names.last(), "harix-dump --" + option.names.last() + " ",
                        option.choices);
            }
        }
    }

    void completes()
    {
        QFETCH(QString, shell);
        QFETCH(QString, line);
        QFETCH(QStringList, candidates);
        QString error;
        const QStringList offered = complete(shell, line, folder_.path(), home_.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(offered, candidates);
    }

private:
    QTemporaryDir folder_;
    QTemporaryDir home_;
};

QTEST_GUILESS_MAIN(CompletionTests)
#include "test_completion.moc"
