// The window from end to end: "Info" and "Dump" on the real Dump tab,
// through the emulated dumper mounted with FUSE, and what the window adds to
// the session: the preselected size, the save dialog, the known-dumps
// button, the remembered check box, closing during a dump. What a dump is
// is tested against the session itself, on both consoles.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

#include <sys/mount.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DumperRig.h"
#include "KnownDumpsXml.h"
#include "ReportFile.h"
#include "TestConsoles.h"
#include "core/ClientSettings.h"
#include "emulator/SyntheticCartridge.h"
#include "ui/KnownDumpsButton.h"
#include "ui/ReadMap.h"

namespace {
std::vector<uint8_t> cartridge(size_t size, uint32_t key = 0)
{
    return testCartridge(EmulatorOptions::Console::MegaDrive, size, key);
}

EmulatorOptions md()
{
    return emulatorOptions(EmulatorOptions::Console::MegaDrive, "HARIX <b>MD</b>");
}

}   // namespace

class WindowEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    void init() { useOnlyTheGivenDrive(); }
    void cleanup() { resetDriveQueries(); }

    // The panel's MMC TYPE, once picked, is the mapper Info and Dump read
    // through: a Codemasters cartridge without its header comes out whole
    // with the size Info preselects. Untouched, the cartridge's header tells
    // it: a 5 MiB cartridge on the 315-5779.
    void mapperFromThePanel_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("mmcType");   // -1: untouched
        QTest::addColumn<QString>("line");
        QTest::newRow("Codemasters picked") << true << 1 << "Mapper: Codemasters (chosen).";
        QTest::newRow("315-5779 from the header") << false << -1 << "Mapper: Sega 315-5779 (the cartridge asks for it).";
    }

    void mapperFromThePanel()
    {
        QFETCH(bool, sms);
        QFETCH(int, mmcType);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        const auto console = sms ? EmulatorOptions::Console::MasterSystem : EmulatorOptions::Console::MegaDrive;
        EmulatorOptions options = emulatorOptions(console);
        options.mapper = sms ? "codemasters" : "ssf2";
        const size_t size = sms ? 262144 : 5u << 20;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(console, size), options, &error), error.c_str());
        TabGui page;
        page.select_console(sms ? &smsConsole() : &mdConsole());
        if (mmcType >= 0)
            emit page.settingsPanel()->mmcTypeList()->activated(mmcType);
        const Operation info = runInfo(page);
        QVERIFY2(info.lines.contains(line), qPrintable(info.lines.join('|')));
        QCOMPARE(page.settingsPanel()->romSize(), int(size));
        const Operation dump = runDump(page, rig.path("dump.rom"));
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(fileBytes(rig.path("dump.rom")) == rig.imageBytes(size));
    }

    // Info identifies the cartridge and preselects its size; the following
    // Dump takes it.
    void infoIdentifiesAndPreselects_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QStringList>("identified");
        QTest::addColumn<QString>("panel");
        QTest::newRow("MD") << "md" << 1048576 << 0x75BDD5A7u
                            << QStringList{"--Device information--", "Driver label: HARIX <b>MD</b>",
                                           "Device firmware: HX-FW 2.10", "", "", "--MD/GENS Cartridge information--",
                                           "Title: Gunstar Heroes (USA)", "Year: 1993", "Publisher: Sega",
                                           "Alt Title: ", "Size: 1024KB", "--Cartridge header--"}
                            << "1024 Kbytes";
        QTest::newRow("SMS") << "sms" << 262144 << 0x31FE5DBBu
                             << QStringList{"--Device information--", "Driver label: HARIX <b>MD</b>",
                                            "Device firmware: HX-FW 2.10", "", "", "Find game: 20 em 1 (Brazil)",
                                            "Please set ROM SIZE to 256 Kbytes to dump ROM."}
                             << "256 Kbytes";
    }

    void infoIdentifiesAndPreselects()
    {
        QFETCH(QString, console);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QStringList, identified);
        QFETCH(QString, panel);
        REQUIRE_FUSE();
        const auto kind = console == "md" ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kind, size_t(size), key), emulatorOptions(kind, "HARIX <b>MD</b>"), &error),
                 error.c_str());
        TabGui page;
        page.select_console(&testConsole(console));
        const Operation info = runInfo(page);
        QCOMPARE(info.lines.mid(0, identified.size()), identified);
        QVERIFY(info.progress.isEmpty() && info.statuses.isEmpty());
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), panel);

        // The following Dump takes the preselected size.
        const QString out = rig.path("dump.rom");
        const Operation dump = runDump(page, out);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY2(dump.lines.contains(QStringLiteral(">Success!")), qPrintable(dump.lines.join('|')));
        QCOMPARE(fileBytes(out), rig.imageBytes(size_t(size)));
    }

    // The window and harix-dump print the same lines for the same cartridge:
    // both show what the one session reports.
    void sameLinesAsTheCommandLine_data()
    {
        QTest::addColumn<QString>("console");
        QTest::newRow("MD") << "md";
        QTest::newRow("SMS") << "sms";
    }

    void sameLinesAsTheCommandLine()
    {
        QFETCH(QString, console);
        REQUIRE_FUSE();
#if defined(__SANITIZE_THREAD__)
        // harix-dump is left out of the ThreadSanitizer run: in its event
        // loop ThreadSanitizer cannot name Qt's own hand-offs.
        QSKIP("harix-dump runs under AddressSanitizer only");
#endif
        const bool md = console == "md";
        const auto kind = md ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
        const int size = 262144;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kind, size_t(size)), emulatorOptions(kind, "HARIX"), &error), error.c_str());
        const QString out = rig.path(md ? "same.md" : "same.sms");
        const auto commandLine = [&](const QStringList &arguments) {
            QProcess program;
            program.start(QStringLiteral(HARIX_DUMP_PROGRAM),
                          QStringList{"--drive", rig.mountPoint(), "--console", md ? "md" : "sms", "--no-saved-dats"} +
                              arguments);
            if (!program.waitForFinished(60000) || program.exitCode() != 0)
                return QStringList{"harix-dump failed: " + QString::fromUtf8(program.readAllStandardError())};
            QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
            lines.removeLast();   // after the last line break
            return lines;
        };
        TabGui page;
        page.select_console(&testConsole(console));
        const Operation info = runInfo(page);
        QCOMPARE(info.lines, commandLine({"info"}));
        const Operation dump = runDump(page, out, size);
        QVERIFY(QFile::remove(out));
        // The window draws a rule below a dump's closing line; the rest is the same.
        const int closing = dump.lines.indexOf(QStringLiteral(">Success!"));
        QVERIFY2(closing > 0, qPrintable(dump.lines.join('|')));
        QCOMPARE(dump.lines.mid(0, closing + 1).join(QLatin1Char('|')),
                 commandLine({"--size", QString::number(size / 1024), "dump", out}).join(QLatin1Char('|')));
        QCOMPARE(fileBytes(out), rig.imageBytes(size_t(size)));
    }

    // How far a dump is trusted is one value: for one dump of each class,
    // the window's verdict (its word, colour and tool tip), harix-dump's
    // --json trust and exit code, and the report beside each file say the
    // same.
    void oneTrustEverywhere_data()
    {
        QTest::addColumn<QString>("cartridge");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("code");
        QTest::newRow("verified") << "listed" << "verified" << "Verified" << 0;
        QTest::newRow("not verified") << "plain" << "not-verified" << "Not verified" << 0;
        QTest::newRow("doubtful") << "wrong checksum" << "doubtful" << "Doubtful" << 5;
        QTest::newRow("failed") << "pulled" << "failed" << "Failed" << 1;
    }

    void oneTrustEverywhere()
    {
        QFETCH(QString, cartridge);
        QFETCH(QString, word);
        QFETCH(QString, title);
        QFETCH(int, code);
        REQUIRE_FUSE();
#if defined(__SANITIZE_THREAD__)
        QSKIP("harix-dump runs under AddressSanitizer only");
#endif
        const int size = 131072;
        std::vector<uint8_t> image = testCartridge(EmulatorOptions::Console::MegaDrive, size_t(size));
        if (cartridge == "wrong checksum")
            image[0x18F] ^= 0x5A;
        EmulatorOptions options = md();
        if (cartridge == "pulled")
            options.failReadsFromOffset = size / 2;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(image, options, &error), error.c_str());
        const QString list = rig.path("list.dat");
        QVERIFY(writeBytes(list, knownDumpsXml(rig.imageBytes(size_t(size)), "Trusted Cart", true)));
        const QStringList lists = cartridge == "listed" ? QStringList{list} : QStringList{};
        saveKnownDumpLists(lists);

        // The window.
        QString windowReasons;
        {
            TabGui page;
            const Operation dump = runDump(page, rig.path("window.md"), size);
            QVERIFY(!dump.lines.isEmpty());
            QVERIFY(page.verdictBadge()->isVisibleTo(&page));
            QCOMPARE(page.verdictBadge()->text(), title);
            windowReasons = page.verdictBadge()->toolTip();
            QVERIFY(!windowReasons.isEmpty());
        }
        saveKnownDumpLists({});

        // harix-dump, on the same cartridge.
        QStringList arguments{"--drive", rig.mountPoint(), "--console", "md", "--no-saved-dats", "--json",
                              "--size", QString::number(size / 1024)};
        for (const QString &given : lists)
            arguments << "--dat" << given;
        QProcess program;
        program.start(QStringLiteral(HARIX_DUMP_PROGRAM), arguments + QStringList{"dump", rig.path("cli.md")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), code);
        const QJsonObject json = QJsonDocument::fromJson(program.readAllStandardOutput()).object();
        QCOMPARE(json.value("trust").toString(), word);
        QStringList cliReasons;
        for (const QJsonValue &reason : json.value("trust_reasons").toArray())
            cliReasons << reason.toString();
        QCOMPARE(cliReasons.join('\n'), windowReasons);

        // The reports beside both files; a failed dump saved neither file nor report.
        for (const QString &file : {rig.path("window.md"), rig.path("cli.md")}) {
            QCOMPARE(QFileInfo::exists(file + ".txt"), word != "failed");
            if (word == "failed")
                continue;
            const QMultiMap<QString, QString> report = reportLines(file + ".txt");
            QCOMPARE(report.value("Trust"), word);
            QStringList reasons = report.values("Reason");
            QStringList shown = windowReasons.split('\n');
            reasons.sort();
            shown.sort();
            QCOMPARE(reasons, shown);
        }
    }

    // Read SRAM and Write SRAM through the page's buttons, with the panel's
    // RAM SIZE for the Master System and RAM TYPE and SIZE for a serial
    // EEPROM whose header says nothing; Write SRAM asks first, and a "no"
    // writes nothing. Flash says what this dumper cannot do.
    void saveRamButtons_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("ramBytes");
        QTest::addColumn<QString>("ramType");   // the panel's RAM TYPE picked; empty: as it is
        QTest::newRow("MD") << "md" << 8192 << "";
        QTest::newRow("SMS, 16 KiB from the panel") << "sms" << 16384 << "";
        QTest::newRow("MD EEPROM from the panel") << "md" << 128 << "EEPROM (Sega wiring)";
    }

    void saveRamButtons()
    {
        QFETCH(QString, console);
        QFETCH(int, ramBytes);
        QFETCH(QString, ramType);
        REQUIRE_FUSE();
        const bool md = console == "md";
        const auto kind = md ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
        std::vector<uint8_t> image = testCartridge(kind, 262144);
        if (md && ramType.isEmpty())
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x200001 + 2 * uint32_t(ramBytes) - 2));
        EmulatorOptions options = emulatorOptions(kind, "HARIX");
        if (ramType.isEmpty()) {
            options.sramBytes = ramBytes;
        } else {
            options.eeprom = "sega";
            options.eepromBytes = ramBytes;
        }
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(image, options, &error), error.c_str());
        TabGui page;
        page.select_console(&testConsole(console));
        // As a user picks a size ("16 K", "128 B") and a type.
        const auto pick = [](QComboBox *list, const QString &text) {
            const int row = list->findText(text);
            QVERIFY2(row >= 0, qPrintable(text));
            list->setCurrentIndex(row);
            emit list->activated(row);
        };
        if (!md || !ramType.isEmpty())
            pick(page.settingsPanel()->ramSizeList(), ramBytes >= 1024 ? QStringLiteral("%1 K").arg(ramBytes / 1024)
                                                                       : QStringLiteral("%1 B").arg(ramBytes));
        if (!ramType.isEmpty())
            pick(page.settingsPanel()->ramTypeList(), ramType);
        const QString out = rig.path("game.srm");
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        OperationRecorder reading(page);
        page.button(3)->click();
        QVERIFY(waitIdle(page));
        const Operation read = reading.result();
        QCOMPARE(fileBytes(out), rig.saveRam());
        QVERIFY2(read.lines.contains(">Success!"), qPrintable(read.lines.join('|')));

        QByteArray next(ramBytes, '\x5A');
        QVERIFY(writeBytes(rig.path("next.srm"), next));
        const QString in = rig.path("next.srm");
        TabGui::setOpenDialog([in](QWidget *, const QString &, const QString &, const QString &) { return in; });
        QStringList asked;
        bool answer = false;
        TabGui::setConfirmDialog([&](QWidget *, const QString &question) {
            asked << question;
            return answer;
        });
        page.button(4)->click();
        QVERIFY(waitIdle(page));
        QCOMPARE(asked, QStringList{"Replace the save on the cartridge?"});
        QVERIFY(rig.saveRam() != next);
        answer = true;
        OperationRecorder writing(page);
        page.button(4)->click();
        QVERIFY(waitIdle(page));
        QCOMPARE(rig.saveRam(), next);
        QVERIFY2(writing.result().lines.contains(">Success!"), qPrintable(writing.result().lines.join('|')));

        const int before = logLines(page).size();
        page.button(2)->click();
        QCOMPARE(logLines(page).mid(before), QStringList{"Writing flash cartridges is not possible with this dumper."});
    }

    void infoWithoutDrive()
    {
        TabGui page;
        page.settingsPanel()->selectRomSize(1048576);
        const Operation info = runInfo(page);
        QCOMPARE(info.lines, QStringList{"Can not open dump device."} + missLines());
        QCOMPARE(page.settingsPanel()->romSize(), 1048576);
    }

    void pathsAreWrittenAndShownAsChosen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("non-ASCII") << QString::fromUtf8("ガンスター Ω ü.md");
        QTest::newRow("markup") << QStringLiteral("<b>x<b> a < b > c & <img src=y>.md");
    }

    void pathsAreWrittenAndShownAsChosen()
    {
        QFETCH(QString, name);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(131072), md(), &error), error.c_str());
        TabGui page;
        const QString out = rig.path(name);
        const Operation dump = runDump(page, out, 131072);
        QVERIFY2(dump.statuses == QList<int>{1}, qPrintable(dump.lines.join('|')));
        QVERIFY(QDir(rig.dir.path()).exists(name));
        QCOMPARE(fileBytes(out), rig.imageBytes(131072));
        QCOMPARE(dump.lines.mid(1, 2), QStringList({out, "Save file success." + out}));
    }

    void closingTheWindowDuringADump()
    {
        REQUIRE_FUSE();
        EmulatorOptions options = md();
        options.bytesPerSecond = 1000000;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(1048576), options, &error), error.c_str());
        const QString out = rig.path("keep.md");
        QVERIFY(writeBytes(out, "earlier"));
        auto page = std::make_unique<TabGui>();
        page->settingsPanel()->selectRomSize(1048576);
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        WorkerThread *dump = page->worker(mdConsole(), true);
        QSignalSpy progress(page->session(), &DumpSession::progress);
        page->button(1)->click();
        QVERIFY(dump->isRunning());
        // Closed in the middle of the reads.
        QTRY_VERIFY(progress.count() >= 3);
        page.reset();   // cancels the dump and waits for it
        checkFileUntouched(out, "earlier");
    }

    // Lists of known dumps added through the button's menu are used by every
    // dump and remembered for the next run, until removed.
    void knownDumpListsAreUsedAndRemembered()
    {
        REQUIRE_FUSE();
        openClientSettings()->clear();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(131072), md(), &error), error.c_str());
        const QByteArray image = rig.imageBytes(131072);
        const QString list = rig.path("list.dat");
        QVERIFY(writeBytes(list, knownDumpsXml(image, "Synthetic Cart")));
        KnownDumpsButton::setOpenDialog([list](QWidget *) { return list; });
        {
            TabGui page;
            page.knownDumpsButton()->menu()->actions().first()->trigger();
            QVERIFY(logLines(page).contains("List of known dumps added: Test Dumps (1 entries)"));
            const Operation dump = runDump(page, rig.path("a.md"), 131072);
            QVERIFY2(dump.lines.contains("Verified: Synthetic Cart [Test Dumps]"), qPrintable(dump.lines.join('|')));
            // Read once (the list vouches for it): one colour, and the verdict beside it.
            QCOMPARE(page.readMap()->cells().count(ReadMapStrip::Cell::ReadOnce), 16);
            QCOMPARE(page.verdictBadge()->text(), QStringLiteral("Verified"));
        }
        {
            TabGui nextRun;
            const Operation dump = runDump(nextRun, rig.path("b.md"), 131072);
            QVERIFY(dump.lines.contains("Verified: Synthetic Cart [Test Dumps]"));
            // Remove it: its entry in the menu, above the built-in lists'.
            const QList<QAction *> actions = nextRun.knownDumpsButton()->menu()->actions();
            const auto remove = std::find_if(actions.begin(), actions.end(), [](QAction *action) {
                return action->text() == QLatin1String("Test Dumps (1 entries)");
            });
            QVERIFY(remove != actions.end());
            (*remove)->trigger();
        }
        TabGui thirdRun;
        const Operation dump = runDump(thirdRun, rig.path("c.md"), 131072);
        // The list is gone; the built-in list does not know the cartridge.
        QVERIFY(!dump.lines.filter(QRegularExpression("^Not verified: no known dump has CRC-32 0x[0-9a-f]+ and size "
                                                      "131072\\.$")).isEmpty());
    }

    // "Read twice" is remembered (an earlier run's "Verify by reading twice"
    // counts as always), and a flaky read is settled by majority.
    void readTwiceIsRemembered()
    {
        REQUIRE_FUSE();
        openClientSettings()->clear();
        openClientSettings()->setValue(settingskey::kVerifyTwice, true);
        EmulatorOptions options = md();
        options.flipOnRead = 3;   // the first chunk of the second pass
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(262144), options, &error), error.c_str());
        {
            TabGui page;
            QCOMPARE(page.settingsPanel()->readTwiceList()->currentText(), QStringLiteral("always"));
            page.settingsPanel()->readTwiceList()->setCurrentIndex(2);
            emit page.settingsPanel()->readTwiceList()->activated(2);   // as a user picks "never"
        }
        {
            TabGui nextRun;
            QCOMPARE(nextRun.settingsPanel()->readTwiceList()->currentText(), QStringLiteral("never"));
            nextRun.settingsPanel()->readTwiceList()->setCurrentIndex(1);
            emit nextRun.settingsPanel()->readTwiceList()->activated(1);
        }
        TabGui page;
        QCOMPARE(page.settingsPanel()->readTwiceList()->currentText(), QStringLiteral("always"));
        const QString out = rig.path("keep.md");
        const Operation dump = runDump(page, out, 262144);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY2(dump.lines.contains("Settled by majority: 1 bytes."), qPrintable(dump.lines.join('|')));
        QCOMPARE(fileBytes(out), rig.imageBytes(262144));
        // The strip under the bar: 32 blocks of 8 KiB, two reads agreed on
        // all but the one settled by majority; the verdict beside it.
        const QVector<ReadMapStrip::Cell> cells = page.readMap()->cells();
        QCOMPARE(cells.size(), 32);
        QCOMPARE(cells.count(ReadMapStrip::Cell::Settled), 1);
        QCOMPARE(cells.count(ReadMapStrip::Cell::Agreed), 31);
        const int settled = cells.indexOf(ReadMapStrip::Cell::Settled);
        QCOMPARE(page.readMap()->rangeOf(settled),
                 QStringLiteral("0x%1-0x%2").arg(settled * 8192, 0, 16).arg(settled * 8192 + 8191, 0, 16));
        QVERIFY(page.verdictBadge()->isVisibleTo(&page));
        QCOMPARE(page.verdictBadge()->text(), QStringLiteral("Doubtful"));
        QVERIFY(ReadMapStrip::colourOf(ReadMapStrip::Cell::Settled) != ReadMapStrip::colourOf(ReadMapStrip::Cell::Agreed));
    }

    // The save dialog proposes a name from what Info identified, and opens
    // where the last dump went.
    void saveDialogProposesNameAndFolder()
    {
        REQUIRE_FUSE();
        openClientSettings()->clear();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(1048576, 0x75BDD5A7), md(), &error), error.c_str());
        TabGui page;
        QStringList proposed;
        const QString folder = rig.path("dumps");
        QVERIFY(QDir().mkpath(folder));
        TabGui::setSaveDialog([&](QWidget *, const QString &, const QString &dir, const QString &) {
            proposed << dir;
            return QDir(folder).filePath("first.md");
        });
        runInfo(page);
        page.button(1)->click();
        QVERIFY(waitIdle(page));
        page.button(1)->click();
        QVERIFY(waitIdle(page));
        QCOMPARE(proposed, QStringList({"./Gunstar Heroes (USA).md", folder + "/Gunstar Heroes (USA).md"}));
    }
};

QTEST_MAIN(WindowEndToEndTests)
#include "test_window_end_to_end.moc"
