// The command line's pure parts: the options, the name a dump gets from a
// title, the text of the progress line, the answer to a [y/N] question, and
// how a session's result ends a run (its exit code, its error and its JSON).
#include <QCommandLineParser>
#include <QtTest>

#include <QJsonArray>

#include <csignal>

#include "cli/CliEnding.h"
#include "cli/CliHelp.h"
#include "cli/CliOptions.h"
#include "cli/JsonReport.h"
#include "cli/ProgressLine.h"
#include "cli/YesAnswer.h"
#include "consoles/Consoles.h"
#include "core/ConsoleProfile.h"
#include "core/DumpFileName.h"

// Checks the command line's functions against tables of inputs and the exact results expected of
// them. Qt Test calls initTestCase first, so the consoles are registered before any options are
// read. It then runs each test slot once per row added by the slot of the same name ending in
// _data, or just once where there is none. A slot fetches its row by column name and type, so a
// column and its QFETCH must change together. Tables that hold refused inputs mark them in the
// expected column, and the slot then checks the refusal instead of the value.
class CliPartsTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerConsoles(); }

    // --size takes whole KiB within the console's largest ROM; a number too
    // large to multiply is refused, never wrapped into range or into auto.
    void sizes_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("bytes");   // -1: a usage error
        // Auto is stored as a size of 0. A typed 0 must therefore be refused, as the "zero" row
        // checks, or it would pass for auto.
        QTest::newRow("auto") << "md" << "auto" << 0;
        // The limit belongs to the console: 5120 * 1024 = 5242880 bytes for md, 1024 * 1024 =
        // 1048576 for sms. One KiB more is refused on either.
        QTest::newRow("MD largest") << "md" << "5120" << 5242880;
        QTest::newRow("MD one KiB too many") << "md" << "5121" << -1;
        QTest::newRow("SMS largest") << "sms" << "1024" << 1048576;
        QTest::newRow("SMS one KiB too many") << "sms" << "1025" << -1;
        QTest::newRow("zero") << "md" << "0" << -1;
        QTest::newRow("negative") << "md" << "-1" << -1;
        // This is 2^54 + 1. Times 1024 it is 2^64 + 1024, which wraps to 1024 in 64 bits and would
        // look like a valid size, so the range must be checked before multiplying.
        QTest::newRow("wraps to 1 KiB when multiplied") << "md" << "18014398509481985" << -1;
        // This is 2^54, and times 1024 exactly 2^64, which wraps to 0 and would be taken for auto.
        QTest::newRow("wraps to 0 when multiplied") << "md" << "18014398509481984" << -1;
        // Too large for a 64-bit integer, so here the conversion from text already has to fail.
        QTest::newRow("beyond 64 bits") << "sms" << "99999999999999999999999" << -1;
        QTest::newRow("not a number") << "md" << "1k" << -1;
    }

    void sizes()
    {
        QFETCH(QString, console);
        QFETCH(QString, size);
        QFETCH(int, bytes);
        QCommandLineParser parser;
        addCliOptions(parser);
        // The parser skips the first entry as the program's name. It takes whatever follows --size
        // as its value, so even "-1" parses here and is left for readCliOptions to refuse.
        QVERIFY(parser.parse({"harix-dump", "--console", console, "--size", size, "dump"}));
        CliOptions options;
        QString error;
        const bool read = readCliOptions(parser, options, error);
        // A mismatch ends the slot here, so options.console is followed only after a successful
        // read.
        QCOMPARE(read, bytes >= 0);
        if (read) {
            QCOMPARE(options.romSize, bytes);
            QCOMPARE(options.console->key, console);
        } else {
            // Only the start of the message is compared; what follows it may differ between
            // consoles.
            QVERIFY2(error.startsWith("--size takes a ROM size in KiB"), qPrintable(error));
        }
    }

    // The command line as a whole: what it asks for, or why it cannot run.
    void commandLines_data()
    {
        // The arguments without the program's name, which commandLines puts in front.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");   // empty: it parses
        QTest::newRow("help") << QStringList{"help"} << "";
        QTest::newRow("help takes no file") << QStringList{"help", "x"} << "help takes no file";
        QTest::newRow("unknown command") << QStringList{"erase"}
                                         << "unknown command \"erase\": info, dump, verify, read-save, write-save or help";
        QTest::newRow("a choice not listed") << QStringList{"--read-twice", "often", "dump"}
                                             << "--read-twice takes auto, always or never; not \"often\"";
        QTest::newRow("a console not listed") << QStringList{"--console", "nes", "info"}
                                              << "--console takes md or sms; not \"nes\"";
        QTest::newRow("dump to stdout") << QStringList{"dump", "-"} << "";
        QTest::newRow("read-save to stdout") << QStringList{"read-save", "-"} << "";
        // A dash is accepted by the commands that write a file and refused by those that read one,
        // here and in the write-save row.
        QTest::newRow("verify from stdin") << QStringList{"verify", "-"}
                                           << "verify reads a file; - (standard input) is not read: name the file";
        QTest::newRow("write-save from stdin")
            << QStringList{"write-save", "-"} << "write-save reads a file; - (standard input) is not read: name the file";
        // The JSON and the dump's bytes would be mixed in one stream, and neither could be used.
        QTest::newRow("stdout twice") << QStringList{"--json", "dump", "-"}
                                      << "--json and FILE - would both write to standard output";
        QTest::newRow("a folder and a file") << QStringList{"--output-dir", "d", "dump", "x.md"}
                                             << "--output-dir and --name name the file when no FILE is given";
        QTest::newRow("a name and stdout") << QStringList{"--name", "{title}", "dump", "-"}
                                           << "--output-dir and --name name a file; FILE - is standard output";
        QTest::newRow("a template") << QStringList{"--output-dir", "d", "--name", "{console}/{title}", "dump"}
                                    << "--name takes a name template: a name, not a folder (no / or \\); not "
                                       "\"{console}/{title}\"";
        QTest::newRow("an empty folder") << QStringList{"--output-dir", "", "dump"} << "--output-dir takes a folder";
        // A template may ask for the CRC-32 although it is not known when the options are read;
        // the field is filled in later.
        QTest::newRow("folder and template") << QStringList{"--output-dir", "d", "--name", "{date} {crc32}", "dump"}
                                             << "";
        QTest::newRow("an EEPROM in bytes") << QStringList{"--save-type", "eeprom-sega", "--ram-size", "128B", "read-save"}
                                            << "";
        QTest::newRow("a save type of the other console")
            << QStringList{"--console", "sms", "--save-type", "eeprom-ea", "read-save"}
            << "--save-type eeprom-ea is no save type of Master System cartridges";
        // One byte over the limit: 64 * 1024 = 65536. The B suffix allows sizes that are not whole
        // KiB, so the limit has to hold in bytes as well.
        QTest::newRow("a save over 64 KiB") << QStringList{"--ram-size", "65537B", "read-save"}
                                            << "--ram-size takes a save size in KiB from 1 to 64, or in bytes with a B "
                                               "suffix (128B); not \"65537B\"";
        // A mapper of the console's cartridges, or auto; another console's
        // is refused.
        QTest::newRow("MD mapper") << QStringList{"--mapper", "ssf2", "dump"} << "";
        QTest::newRow("SMS mapper") << QStringList{"--console", "sms", "--mapper", "codemasters", "info"} << "";
        QTest::newRow("auto mapper") << QStringList{"--console", "sms", "--mapper", "auto", "dump"} << "";
        // A mapper name can be wrong in two ways, with a message for each. ssf2 is a known name
        // that sms cartridges do not have, so the message lists those of sms; mmc3 in the next row
        // is known to no console, so the message lists them all.
        QTest::newRow("the other console's mapper")
            << QStringList{"--console", "sms", "--mapper", "ssf2", "dump"}
            << "--mapper ssf2 is no mapper of sms cartridges: auto, sega or codemasters";
        QTest::newRow("no mapper at all") << QStringList{"--mapper", "mmc3", "dump"}
                                          << "--mapper takes auto, none, ssf2, sega or codemasters; not \"mmc3\"";
    }

    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QCommandLineParser parser;
        addCliOptions(parser);
        QVERIFY(parser.parse(QStringList{"harix-dump"} + arguments));
        CliOptions options;
        QString why;
        QCOMPARE(readCliOptions(parser, options, why), error.isEmpty());
        // On success the error must stay empty too, so a caller never finds a message beside a
        // good result.
        QCOMPARE(why, error);
        // Reached by the dump and read-save rows with a dash; the other dash rows expect an error
        // and are checked by their message alone.
        if (error.isEmpty() && arguments.contains("-"))
            QVERIFY(options.toStdout && !options.writeReport);
        // With the B suffix the number is taken as it stands: 128, not 128 * 1024 = 131072.
        if (error.isEmpty() && arguments.contains("128B"))
            QVERIFY(options.ramSize == 128 && options.saveType == SaveType::EepromSega);
        const int mapper = arguments.indexOf("--mapper");
        // Auto is stored as an empty name, any other mapper as typed. The rows give the name as an
        // argument of its own right after --mapper, so mapper + 1 is inside the list.
        if (error.isEmpty() && mapper >= 0)
            QCOMPARE(options.mapper, arguments[mapper + 1] == "auto" ? QString() : arguments[mapper + 1]);
    }

    // The help names the program by its name alone, describes this
    // program's options and no other (none of Qt's words), and lists every
    // option and command of the table; the packagers' option and Qt's own
    // only in the full help.
    void helpText()
    {
        const QString help = cliHelpText(false);
        const QString all = cliHelpText(true);
        QVERIFY(help.startsWith("Usage: harix-dump [OPTION]... COMMAND [FILE]\n"));
        QVERIFY(!help.contains("Displays") && !help.contains("-qmljsdebugger") && !help.contains("--completion"));
        QVERIFY(all.contains("-qmljsdebugger") && all.contains("--completion SHELL"));
        // The loops go over the program's own tables, so a new option or command is checked
        // without a change here. Options are looked for in the full help, since the short one
        // leaves some out.
        for (const CliOption &option : cliOptions())
            QVERIFY2(all.contains("  " + cliOptionNames(option)), qPrintable(cliOptionNames(option)));
        // The name must start a line after two blanks and end at a blank or a line break, so a
        // mention in running text or a longer word that begins with it does not count.
        for (const CliCommand &command : cliCommands())
            QVERIFY2(help.contains(QRegularExpression("\n  " + QRegularExpression::escape(command.name) + "[ \n]")),
                     qPrintable(command.name));
        // With 79 characters at most, a line does not wrap on a terminal of 80 columns.
        for (const QString &line : all.split('\n'))
            QVERIFY2(line.size() <= 79, qPrintable(line));
    }

    // A name template's fields, filled in; the default gives the names of
    // before; a name that needs the CRC-32 keeps its field until it is known.
    void nameTemplates_data()
    {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("crcKnown");
        QTest::addColumn<QString>("name");   // empty: the template is refused
        QTest::newRow("default") << "{title}" << "Gunstar Heroes (USA)" << true << "Gunstar Heroes (USA).md";
        // Without a title the field gives "cartridge", so the name is never just an extension.
        QTest::newRow("default, no title") << "{title}" << "" << true << "cartridge.md";
        QTest::newRow("every field") << "{date} {console} {title} [{crc32}]" << "Sonic" << true
                                     << "2026-12-16 md Sonic [00c0ffee].md";
        // The field stays in the name as text, so the CRC-32 can still be put in its place once
        // the dump is complete.
        QTest::newRow("the CRC-32 not known yet") << "{title}-{crc32}" << "Sonic" << false << "Sonic-{crc32}.md";
        // A slash in a title becomes an underscore, but a slash in the template itself is refused,
        // as the "a folder" row shows. Neither can lead the file into another folder.
        QTest::newRow("a field's text cleaned") << "{console}-{title}" << "a/b:c" << true << "md-a_b_c.md";
        QTest::newRow("text alone") << "archive" << "Sonic" << true << "archive.md";
        QTest::newRow("a field that is none") << "{serial}" << "Sonic" << true << "";
        QTest::newRow("a brace not closed") << "{title" << "Sonic" << true << "";
        QTest::newRow("a brace that closes nothing") << "title}" << "Sonic" << true << "";
        QTest::newRow("a folder") << "x/{title}" << "Sonic" << true << "";
        QTest::newRow("a Windows folder") << "x\\{title}" << "Sonic" << true << "";
    }

    void nameTemplates()
    {
        QFETCH(QString, nameTemplate);
        QFETCH(QString, title);
        QFETCH(bool, crcKnown);
        QFETCH(QString, name);
        QString error;
        // The return value and the error text must agree: a refused template has a message, an
        // accepted one has none.
        QCOMPARE(checkNameTemplate(nameTemplate, &error), !name.isEmpty());
        QCOMPARE(error.isEmpty(), !name.isEmpty());
        // A refused template has no name to compare, so dumpFileName is tried only with templates
        // that passed the check.
        if (name.isEmpty())
            return;
        DumpNameFields fields;
        fields.title = title;
        fields.console = "md";
        // The date is set by hand, so the expected names do not depend on the day the test runs.
        fields.date = QDate(2026, 12, 16);
        fields.crc32 = 0x00C0FFEEu;
        fields.crcKnown = crcKnown;
        // The leading :: is needed: this class has a slot called dumpFileName, which hides the
        // free function inside its methods.
        QCOMPARE(::dumpFileName(nameTemplate, fields, "md"), name);
        // Whether the CRC-32 is needed depends on the template alone, not on crcKnown.
        QCOMPARE(nameTemplateNeedsCrc(nameTemplate), nameTemplate.contains("{crc32}"));
    }

    // Escapes only for a terminal whose type takes them.
    void terminalEscapes_data()
    {
        QTest::addColumn<QByteArray>("term");   // null: TERM not set
        QTest::addColumn<bool>("escapes");
        QTest::newRow("xterm") << QByteArray("xterm-256color") << true;
        QTest::newRow("linux console") << QByteArray("linux") << true;
        QTest::newRow("dumb") << QByteArray("dumb") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("not set") << QByteArray() << false;
    }

    void terminalEscapes()
    {
        QFETCH(QByteArray, term);
        QFETCH(bool, escapes);
        // constData() of a null QByteArray points to an empty string, not to null. Without this
        // choice the "not set" row would only repeat the "empty" one.
        QCOMPARE(ProgressLine::takesEscapes(term.isNull() ? nullptr : term.constData()), escapes);
    }

    void dumpFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Gunstar Heroes (USA)" << "md" << "Gunstar Heroes (USA).md";
        // Each of the nine characters gets an underscore of its own; none is dropped and none are
        // merged.
        QTest::newRow("forbidden characters") << "a/b\\c:d*e?f\"g<h>i|j" << "sms" << "a_b_c_d_e_f_g_h_i_j.sms";
        QTest::newRow("control characters") << "line\nbreak\x7f" << "md" << "line_break_.md";
        QTest::newRow("dots and blanks at the ends") << " ..hidden. " << "md" << "hidden.md";
        // The leading dots go and each slash becomes an underscore, which leaves one plain file
        // name. The dots in the middle may stay, as without a separator they lead nowhere.
        QTest::newRow("a path upwards") << "../../etc/passwd" << "md" << "_.._etc_passwd.md";
        // Windows keeps device names such as CON, NUL and LPT1 for itself in any case and with any
        // extension. The underscore in front makes an ordinary name of them.
        QTest::newRow("reserved on Windows") << "con" << "md" << "_con.md";
        QTest::newRow("reserved, with an extension") << "CON.Air" << "md" << "_CON.Air.md";
        QTest::newRow("reserved, two extensions") << "lpt1.tar.gz" << "sms" << "_lpt1.tar.gz.sms";
        // What counts is the part before the first dot, without the blanks at its end: "Nul " is
        // NUL here, as "lpt1" is LPT1 in the row above.
        QTest::newRow("reserved, blank before the dot") << "Nul .x" << "md" << "_Nul .x.md";
        // The ends must be trimmed before the underscore is added; the other way round the result
        // would be "_ aux.md".
        QTest::newRow("reserved once trimmed") << " aux . " << "md" << "_aux.md";
        // Only a whole match is reserved: CONSOLE merely begins with CON, and COM10 in the next
        // row merely begins with COM1.
        QTest::newRow("longer than reserved") << "CONSOLE.x" << "md" << "CONSOLE.x.md";
        QTest::newRow("COM10 is no device") << "COM10.x" << "md" << "COM10.x.md";
        // Dots and blanks have to be trimmed together. Dropping the blanks first and then the dots
        // would leave "A B " with a blank at its end.
        QTest::newRow("blank bared by the dots") << "A B .." << "md" << "A B.md";
        QTest::newRow("dots and blanks in turn") << ". .x. ." << "sms" << "x.sms";
        // The title has 250 characters and is cut before its first b. The shortened name may not
        // end in a blank, nor in a dot in the next row, so the ends have to be clean after the cut
        // as well as before it.
        QTest::newRow("cut at a blank") << QString(199, 'a') + " " + QString(50, 'b') << "md"
                                        << QString(199, 'a') + ".md";
        QTest::newRow("cut at a dot") << QString(198, 'a') + " ." + QString(50, 'b') << "md"
                                      << QString(198, 'a') + ".md";
        QTest::newRow("no title") << "" << "md" << "cartridge.md";
        // Trimming leaves nothing, so the name falls back just as it does for an empty title.
        QTest::newRow("nothing left") << "..." << "sms" << "cartridge.sms";
        QTest::newRow("non-ASCII kept") << QString::fromUtf8("ガンスター Ω") << "md"
                                        << QString::fromUtf8("ガンスター Ω.md");
    }

    void dumpFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(::dumpFileName(title, extension), name);
    }

    void longTitlesStayWithinTheNameLimit()
    {
        // The limit counts bytes, not characters: 300 of these are 900 bytes in UTF-8, while
        // common file systems allow a name 255. The extension has to survive the cut.
        const QString name = ::dumpFileName(QString(300, QChar(0x3042)), QStringLiteral("md"));   // 3 bytes each in UTF-8
        QVERIFY(name.endsWith(".md"));
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(!name.at(name.size() - 4).isHighSurrogate());
        // Each emoji is 4 bytes in UTF-8 and a surrogate pair in UTF-16, so 100 of them are 400
        // bytes in 200 units. A cut between the two units would leave half a character.
        const QString emoji = ::dumpFileName(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), QStringLiteral("md"));
        QVERIFY(emoji.toUtf8().size() <= 255);
        // The last three units are ".md", so size() - 4 is the last unit of the title. A high
        // surrogate there would have lost its other half.
        QVERIFY(!emoji.at(emoji.size() - 4).isHighSurrogate());
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        // A negative speed means that none is known yet; the speed and the time left are then both
        // omitted.
        QTest::newRow("no speed yet") << qint64(0) << qint64(5242880) << -1.0 << "  0%  0.0 of 5.0 MiB";
        // 2621440 bytes are left at 1048576 a second, which is 2.5 seconds, shown as 0:03.
        QTest::newRow("half way") << qint64(2621440) << qint64(5242880) << 1048576.0
                                  << " 50%  2.5 of 5.0 MiB   1024 KiB/s  0:03 left";
        // 5242880 / 20480 = 256 seconds, which is 4:16. The percentage and the speed are padded on
        // the left, so the text keeps its columns as the numbers grow.
        QTest::newRow("minutes left") << qint64(0) << qint64(5242880) << 20480.0
                                      << "  0%  0.0 of 5.0 MiB     20 KiB/s  4:16 left";
    }

    void progressText()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(ProgressLine::text(done, total, speed), text);
    }

    // A result to its exit code, the error on stderr and its code in
    // --json: the trust decides a finished dump's or verify's code; every
    // other outcome has its own, and its message carries the reason the
    // session was told.
    void endings_data()
    {
        using Op = DumpSession::Operation;
        using Out = DumpSession::Outcome;
        using L = DumpTrust::Level;
        // The enums travel as int, so they need no meta type of their own; endings casts them
        // back.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("trust");
        QTest::addColumn<QString>("reason");   // the result's error
        QTest::addColumn<bool>("requireVerified");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorCode");   // empty: none
        QTest::addColumn<QString>("error");
        // Gives the rows typed arguments, so a mixed-up enum does not compile. The values must be
        // streamed in the order in which the columns were added.
        const auto row = [](const char *name, Op op, Out out, L level, const QString &reason, bool require, int signal,
                            int code, const QString &errorCode, const QString &error) {
            QTest::newRow(name) << int(op) << int(out) << int(level) << reason << require << signal << code << errorCode
                                << error;
        };
        const QString why = "cannot create a file in /x: No such file or directory";
        row("info", Op::Info, Out::Done, L::None, "", false, 0, 0, "", "");
        row("dump verified", Op::Dump, Out::Done, L::Verified, "", true, 0, 0, "", "");
        row("dump not verified", Op::Dump, Out::Done, L::NotVerified, "", false, 0, 0, "", "");
        // The same result as in the row above, which ends with 0; only requireVerified turns it
        // into 5. A doubtful dump ends with 5 even without it.
        row("dump not verified, required", Op::Dump, Out::Done, L::NotVerified, "", true, 0, 5, "not-verified",
            "the dump is no known dump");
        row("dump doubtful", Op::Dump, Out::Done, L::Doubtful, "", false, 0, 5, "doubtful",
            "the dump is doubtful: Why. Also why.");
        row("verify doubtful", Op::Verify, Out::Done, L::Doubtful, "", false, 0, 5, "doubtful",
            "the file is doubtful: Why. Also why.");
        row("verify not verified, required", Op::Verify, Out::Done, L::NotVerified, "", true, 0, 5, "not-verified",
            "the file is no known dump");
        // Reading a save judges no ROM, so requireVerified has nothing to demand and the run still
        // succeeds.
        row("read-save, required", Op::ReadSave, Out::Done, L::None, "", true, 0, 0, "", "");
        row("dump failed", Op::Dump, Out::Failed, L::Failed, "", false, 0, 1, "failed",
            "the dump failed; nothing was saved");
        // The reason brings its own full stop, so "Nothing was saved." follows as a new sentence;
        // without a reason it is joined by a semicolon.
        row("dump failed, with the read's error", Op::Dump, Out::Failed, L::Failed, "Read error at ROM offset 0x10000.",
            false, 0, 1, "failed", "the dump failed: Read error at ROM offset 0x10000. Nothing was saved.");
        row("read-save failed", Op::ReadSave, Out::Failed, L::None, "", false, 0, 1, "failed",
            "the save RAM operation failed");
        row("write-save failed, with the reason", Op::WriteSave, Out::Failed, L::None,
            "The save RAM reads back differently at offset 0x2.", false, 0, 1, "failed",
            "the save RAM operation failed: The save RAM reads back differently at offset 0x2.");
        row("no dumper", Op::Dump, Out::NoDumper, L::Failed, "", false, 0, 3, "no-dumper", "no dumper found");
        row("dumper in use", Op::Info, Out::DumperInUse, L::None, "", false, 0, 3, "dumper-in-use",
            "the dumper is in use by another program");
        row("not saved", Op::Dump, Out::SaveFailed, L::Failed, "", false, 0, 4, "not-saved", "the file could not be saved");
        // The system's reason replaces the general message instead of being added to it.
        row("not saved, the system's reason", Op::Dump, Out::SaveFailed, L::Failed, why, false, 0, 4, "not-saved", why);
        row("save RAM not saved, the system's reason", Op::ReadSave, Out::SaveFailed, L::None, why, false, 0, 4,
            "not-saved", why);
        row("exists", Op::Dump, Out::FileExists, L::Failed, "", false, 0, 4, "file-exists",
            "out.md exists; give --force to replace it");
        row("invalid size", Op::Dump, Out::InvalidSize, L::Failed, "", false, 0, 2, "invalid-size", "invalid ROM size");
        row("size unknown", Op::Dump, Out::SizeUnknown, L::Failed, "", false, 0, 2, "size-unknown",
            "the ROM size is not known: give it with --size KB");
        row("list unreadable", Op::Dump, Out::ListUnreadable, L::Failed, "list.dat: broken", false, 0, 2,
            "list-unreadable", "list.dat: broken");
        row("unreadable file", Op::Verify, Out::Unreadable, L::Failed, "not a regular file", false, 0, 1, "unreadable",
            "out.md cannot be read as a ROM image: not a regular file");
        row("cancelled", Op::Dump, Out::Cancelled, L::Failed, "", false, 0, 1, "cancelled", "cancelled; nothing was saved");
        // A run ended by a signal exits with 128 plus its number, as shells report it: SIGINT is 2
        // and gives 130, SIGTERM is 15 and gives 143. The row above has the same outcome without a
        // signal and ends with 1.
        row("Ctrl-C", Op::Dump, Out::Cancelled, L::Failed, "", false, SIGINT, 130, "interrupted",
            "cancelled; nothing was saved");
        row("SIGTERM", Op::Info, Out::Cancelled, L::None, "", false, SIGTERM, 143, "terminated", "cancelled");
    }

    void endings()
    {
        QFETCH(int, operation);
        QFETCH(int, outcome);
        QFETCH(int, trust);
        QFETCH(QString, reason);
        QFETCH(bool, requireVerified);
        QFETCH(int, signal);
        QFETCH(int, code);
        QFETCH(QString, errorCode);
        QFETCH(QString, error);
        DumpSession::Result result;
        result.operation = DumpSession::Operation(operation);
        result.outcome = DumpSession::Outcome(outcome);
        result.file = QStringLiteral("out.md");
        result.error = reason;
        result.trust.level = DumpTrust::Level(trust);
        // Set for every row, so the rows that are not doubtful also show that their messages leave
        // the reasons out.
        result.trust.reasons = QStringList{"Why.", "Also why."};
        const CliEnding ending = cliEnding(result, requireVerified, signal);
        QCOMPARE(ending.code, code);
        QCOMPARE(ending.errorCode, errorCode);
        QCOMPARE(ending.error, errorCode.isEmpty() ? QString() : error);
    }

    // Outside text in a reason reaches stderr escaped, one line.
    void endingsEscapeReasons()
    {
        DumpSession::Result result;
        result.operation = DumpSession::Operation::Dump;
        result.trust.level = DumpTrust::Level::Doubtful;
        // Printed as it is, the line break would split the error over two lines.
        result.trust.reasons = QStringList{"Known bad dump: A\nB [L]"};
        const CliEnding ending = cliEnding(result, false, 0);
        QVERIFY2(!ending.error.contains('\n'), qPrintable(ending.error));
    }

    // --json carries the trust's word and its reasons; null and empty for a
    // run that judges no ROM.
    void jsonTrust()
    {
        JsonReport report(QStringLiteral("dump"), QStringLiteral("md"));
        // No trust has been set yet, so the key holds null; setTrust below changes what the same
        // report returns.
        QVERIFY(report.toJson(0, {}, {}).value("trust").isNull());
        QCOMPARE(report.toJson(0, {}, {}).value("trust_reasons").toArray().size(), 0);
        DumpTrust trust;
        trust.level = DumpTrust::Level::Doubtful;
        trust.reasons = QStringList{"The header's checksum does not match the ROM."};
        report.setTrust(trust);
        const QJsonObject object = report.toJson(5, QStringLiteral("doubtful"), QStringLiteral("the dump is doubtful"));
        QCOMPARE(object.value("trust").toString(), QStringLiteral("doubtful"));
        QCOMPARE(object.value("trust_reasons").toArray(),
                 QJsonArray{QStringLiteral("The header's checksum does not match the ROM.")});
        QCOMPARE(object.value("exit_code").toInt(), 5);
    }

    // The CRC-32 in --json is eight lower-case digits, leading zeros kept.
    void jsonCrcHasEightDigits()
    {
        JsonReport report(QStringLiteral("dump"), QStringLiteral("md"));
        report.setSaved(QStringLiteral("out.md"), 131072, 0x00C0FFEEu);
        // Plain hexadecimal would give "c0ffee", six digits. The value is a string, as a JSON
        // number cannot keep leading zeros.
        QCOMPARE(report.toJson(0, {}, {}).value("crc32").toString(), QStringLiteral("00c0ffee"));
    }

    // Only "y" or "yes" (any case, blanks around it) and the line's end is
    // yes; everything else leaves the save on the cartridge as it is.
    void yesAnswer_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("yes");
        QTest::newRow("y") << QByteArray("y\n") << true;
        QTest::newRow("Y") << QByteArray("Y\n") << true;
        QTest::newRow("yes") << QByteArray("yes\n") << true;
        QTest::newRow("YeS") << QByteArray("YeS\n") << true;
        QTest::newRow("blanks around") << QByteArray(" \t y \t\n") << true;
        QTest::newRow("a terminal's carriage return") << QByteArray("yes\r\n") << true;
        QTest::newRow("yy") << QByteArray("yy\n") << false;
        QTest::newRow("ye") << QByteArray("ye\n") << false;
        QTest::newRow("yess") << QByteArray("yess\n") << false;
        QTest::newRow("yes please") << QByteArray("yes please\n") << false;
        QTest::newRow("y es") << QByteArray("y es\n") << false;
        // The length is given because the constructor would otherwise stop at the NUL and leave
        // "y" without a line break, which is refused for another reason.
        QTest::newRow("y, then a NUL") << QByteArray("y\0\n", 3) << false;
        QTest::newRow("n") << QByteArray("n\n") << false;
        QTest::newRow("no") << QByteArray("no\n") << false;
        QTest::newRow("empty line") << QByteArray("\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        // Without a line break the answer may be incomplete, so it is refused even if what arrived
        // says yes.
        QTest::newRow("input ended without a line break") << QByteArray("y") << false;
        QTest::newRow("too long for the buffer") << QByteArray(63, 'y') << false;
        // 3 + 60 = 63 bytes and no line break: trimmed, this would read "yes", but the rest of the
        // line is unknown.
        QTest::newRow("yes, then more than the buffer holds") << QByteArray("yes") + QByteArray(60, ' ') << false;
    }

    void yesAnswer()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, yes);
        // The length is passed along, since a view made from the pointer alone would end at the
        // first NUL.
        QCOMPARE(answersYes(std::string_view(line.constData(), size_t(line.size()))), yes);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. As the class with Q_OBJECT is
// declared in a .cpp file, its moc output has to be included below, or its meta-object would be
// missing at link time.
QTEST_GUILESS_MAIN(CliPartsTests)
#include "test_cli_parts.moc"
