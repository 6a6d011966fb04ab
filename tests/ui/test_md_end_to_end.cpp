// The Mega Drive from end to end: "Info" and "Dump" on the real Dump tab,
// through the emulated dumper mounted with FUSE.
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QtTest>

#include <sys/mount.h>

#include "DumperRig.h"
#include "core/ConsoleType.h"
#include "core/ClientSettings.h"
#include "ui/KnownDumpsButton.h"

namespace {
// A non-zero key is what the Info tests use to make the game table name this synthetic image; with
// the default 0 the table finds no row, as infoUnknownAndOddSizedCartridges() expects.
std::vector<uint8_t> cartridge(size_t size, uint32_t key = 0)
{
    return testCartridge(EmulatorOptions::Console::MegaDrive, size, key);
}

// The label carries markup on purpose: infoIdentifiesAndPreselects() expects the tags back as
// plain characters.
EmulatorOptions md()
{
    return emulatorOptions(EmulatorOptions::Console::MegaDrive, "HARIX <b>MD</b>");
}

// The progress pairs of a complete dump: an opening {1, size}, one {offset, size} for each 128 KiB
// chunk, and a closing {1, 1}. 131072 bytes give 3 pairs, 524288 give 6, and 5 MiB gives 42.
QList<QPair<int, int>> expectedProgress(int size)
{
    QList<QPair<int, int>> p{{1, size}};
    for (int offset = 0; offset < size; offset += 131072)
        p.append({offset, size});
    p.append({1, 1});
    return p;
}
}   // namespace

// Tests that need a cartridge start a DumperRig before they create the TabGui, then drive the
// window through runInfo() and runDump(), which return the log lines, progress and statuses to
// compare. Client settings outlast a window and init() leaves them alone, so tests that depend on
// remembered choices clear them first.
class MdEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and data row, and cleanup() after it even when
    // the test failed, so the drive queries of one case do not reach the next.
    void init() { useOnlyTheGivenDrive(); }
    void cleanup() { resetDriveQueries(); }

    void infoIdentifiesAndPreselects()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(1048576, 0x75BDD5A7), md(), &error), error.c_str());
        TabGui page;
        const Operation info = runInfo(page);
        // Compared as one block, so the order and the two blank lines between the device and
        // cartridge sections count too. The size is the table's: 1048576 / 1024 = 1024KB.
        QCOMPARE(info.lines.mid(0, 11), QStringList({"--Device information--", "Driver label: HARIX <b>MD</b>",
                                                     "Device firmware: HX-FW 2.10", "", "",
                                                     "--MD/GENS Cartridge information--", "Title: Gunstar Heroes (USA)",
                                                     "Year: 1993", "Publisher: Sega", "Alt Title: ", "Size: 1024KB"}));
        // Then what the cartridge's own header says.
        QCOMPARE(info.lines.value(11), QStringLiteral("--Cartridge header--"));
        QVERIFY(info.lines.contains(QStringLiteral("Header size: 1024KB")));
        // Info reports through log lines alone; progress and status belong to a dump.
        QVERIFY(info.progress.isEmpty() && info.statuses.isEmpty());
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), QStringLiteral("1024 Kbytes"));

        // The following Dump takes the preselected size.
        const QString out = rig.path("gunstar.md");
        // No size is passed, unlike in most of the dump tests, so a dump that ignored the panel's
        // 1024 Kbytes would fail the byte comparison below.
        const Operation dump = runDump(page, out);
        QCOMPARE(dump.statuses, QList<int>{1});
        QCOMPARE(fileBytes(out), rig.imageBytes(1048576));
    }

    // A device cannot print lines of its own through its label or identity.
    void infoShowsDeviceTextsVisibly()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        EmulatorOptions options = emulatorOptions(EmulatorOptions::Console::MegaDrive, "HX\n>Success!");
        options.identity = "FW\r\n>Success!\a";
        QVERIFY2(rig.start(cartridge(131072), options, &error), error.c_str());
        TabGui page;
        const Operation info = runInfo(page);
        // Control characters have to come out as visible escapes: a line feed as a backslash and
        // n, the bell as \x07. The doubled backslashes are C++ escapes for single ones in the log.
        QCOMPARE(info.lines.mid(0, 3), QStringList({"--Device information--", "Driver label: HX\\n>Success!",
                                                    "Device firmware: FW\\r\\n>Success!\\x07"}));
        // contains() on a string list compares whole entries, so the text inside the label line
        // does not match; only a line of its own would.
        QVERIFY(!info.lines.contains(">Success!"));
    }

    void infoShowsGbkAltTitle()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        // Same size as the USA cartridge above but another key, so the key alone selects the
        // Japanese row.
        QVERIFY2(rig.start(cartridge(1048576, 0x204253C6), md(), &error), error.c_str());
        TabGui page;
        const Operation info = runInfo(page);
        // The expected text is built from UTF-8, so the title has to reach the log as correct
        // Unicode; a wrongly decoded one would differ in its characters.
        QVERIFY2(info.lines.contains(QStringLiteral("Alt Title: ") + QString::fromUtf8("ガンスターヒーローズ")),
                 qPrintable(info.lines.join('|')));
        QVERIFY(info.lines.contains(QStringLiteral("Title: Gunstar Heroes (Jpn)")));
    }

    void infoSharedKeyTakesEarliestRow()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        // 2621440 bytes are 2560KB, deliberately not the 2048KB of the expected row, so the header
        // and the table disagree.
        QVERIFY2(rig.start(cartridge(2621440, 0x9FD07B6A), md(), &error), error.c_str());
        TabGui page;
        const Operation info = runInfo(page);
        QVERIFY(info.lines.contains(QStringLiteral("Title: Sonic & Knuckles (World)")));
        QVERIFY(info.lines.contains(QStringLiteral("Size: 2048KB")));
        // The synthetic cartridge's header tells its own size: the table keeps the say.
        QCOMPARE(info.lines.last(), QStringLiteral("The header states 2560KB; the game table 2048KB."));
        // The panel follows the table as well: 2048 * 1024 = 2097152, not the image's 2621440.
        QCOMPARE(page.settingsPanel()->romSize(), 2097152);
    }

    void infoUnknownAndOddSizedCartridges()
    {
        REQUIRE_FUSE();
        {
            // Each cartridge has its own block, so its page and then its rig are destroyed before
            // the next rig starts.
            DumperRig rig;
            std::string error;
            QVERIFY2(rig.start(cartridge(262144), md(), &error), error.c_str());
            TabGui page;
            // Preset to a size other than the cartridge's, so that the 262144 checked below can
            // only come from Info changing it.
            page.settingsPanel()->selectRomSize(524288);
            const Operation info = runInfo(page);
            // Skips the five device lines (heading, label, firmware and two blanks); the four
            // after them must be the lines of a table miss.
            QCOMPARE(info.lines.mid(5, 4), missLines());
            // The table misses; the cartridge tells its size.
            QCOMPARE(info.lines.last(), QStringLiteral("ROM SIZE set to 256 Kbytes from the cartridge."));
            QCOMPARE(page.settingsPanel()->romSize(), 262144);
        }
        {
            // A hit whose size no panel entry has: logged, panel unchanged, no miss lines.
            DumperRig rig;
            std::string error;
            QVERIFY2(rig.start(cartridge(131072, 0x0647AFCD), md(), &error), error.c_str());
            TabGui page;
            const Operation info = runInfo(page);
            QVERIFY(info.lines.contains(QStringLiteral("Size: 97KB")));
            QVERIFY(info.lines.contains(QStringLiteral("Title: Frog Dude (Prototype)")));
            // The row's 97KB would be 99328 bytes, which the panel cannot show, so the selection
            // must stay where it was.
            QCOMPARE(page.settingsPanel()->romSize(), 131072);
        }
    }

    // No rig is started, so this needs no FUSE. The failed open still ends in the miss lines, and
    // the user's size survives.
    void infoWithoutDrive()
    {
        TabGui page;
        page.settingsPanel()->selectRomSize(1048576);
        const Operation info = runInfo(page);
        QCOMPARE(info.lines, QStringList{"Can not open dump device."} + missLines());
        QCOMPARE(page.settingsPanel()->romSize(), 1048576);
    }

    void dumps_data()
    {
        QTest::addColumn<int>("size");
        // One chunk, the shortest loop of expectedProgress(); the 5 MiB row takes 40 chunks.
        QTest::newRow("128 KiB") << 131072;
        QTest::newRow("5 MiB") << 5242880;
    }

    void dumps()
    {
        QFETCH(int, size);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(size)), md(), &error), error.c_str());
        TabGui page;
        const QString out = rig.path("dump.md");
        QVERIFY(writeBytes(out, QByteArray(100, 'x')));   // replaced, not appended to
        const Operation dump = runDump(page, out, size);
        const QByteArray saved = fileBytes(out);
        QCOMPARE(saved.size(), size);
        QVERIFY(saved == rig.imageBytes(size_t(size)));
        // The header stores its checksum high byte first: bytes 0x12 and 0x34 make 0x1234. It is
        // read from the rig's image, not from the saved file, so the expected line does not depend
        // on the dump being right.
        const uint16_t checksum = uint16_t(rig.image[0x18E] << 8 | rig.image[0x18F]);
        // The checksum is padded to four lower-case hex digits, so 0xA3F is expected as 0x0a3f.
        QCOMPARE(dump.lines.mid(0, 7),
                 QStringList({"Reading data from ROM to file:", out, "Save file success." + out, crcLine(saved),
                              QStringLiteral("Header checksum: OK (0x%1)").arg(checksum, 4, 16, QLatin1Char('0')),
                              "Not verified: no list of known dumps is loaded.", ">Success!"}));
        QCOMPARE(dump.progress, expectedProgress(size));
        QCOMPARE(dump.statuses, QList<int>{1});
        // The filter matches any name containing dump.md, hidden ones included, so a temporary
        // file left beside the result would make the count 2.
        QVERIFY(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("dump.md")).size() == 1);
    }

    void dumpWithoutDriveCreatesNothing()
    {
        TabGui page;
        QTemporaryDir dir;
        const QString out = dir.filePath("none.md");
        const Operation dump = runDump(page, out);
        // Entries 0 and 1 are the heading and the path, logged before the device is opened.
        QCOMPARE(dump.lines.at(2), QStringLiteral("Can not open dump device."));
        // Only the closing pair: the opening {1, size} is not reported when no device opens.
        QCOMPARE(dump.progress, (QList<QPair<int, int>>{{1, 1}}));
        QCOMPARE(dump.statuses, QList<int>{0});
        QVERIFY(!QFile::exists(out));
    }

    void pathsAreWrittenAndShownAsChosen_data()
    {
        QTest::addColumn<QString>("name");
        // Characters from several scripts, so a conversion to a narrower encoding would change the
        // name on disk.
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
        // Looks the name up in the folder itself, so a file saved under an altered name is
        // noticed.
        QVERIFY(QDir(rig.dir.path()).exists(name));
        QCOMPARE(fileBytes(out), rig.imageBytes(131072));
        QCOMPARE(dump.lines.mid(1, 2), QStringList({out, "Save file success." + out}));
    }

    // Every fault ends in status 0, no success line and the existing file untouched.
    void faults_data()
    {
        // The short words choose the set-up in faults() and the expected reason in its map; a new
        // row needs both.
        QTest::addColumn<QString>("fault");
        QTest::newRow("unplugged after the first chunk") << "unplug";
        QTest::newRow("read fails in the last chunk") << "last-chunk";
        QTest::newRow("folder cannot be written") << "folder";
        QTest::newRow("disk full") << "full";
        QTest::newRow("cancelled") << "cancel";
    }

    void faults()
    {
        QFETCH(QString, fault);
        REQUIRE_FUSE();
        // The full disk is a 256 KiB tmpfs, so 1 MiB cannot fit on it.
        const int size = fault == "full" ? 1048576 : 524288;
        EmulatorOptions options = md();
        // The first chunk is read and the second fails, hence the reported offset 0x20000, which
        // is 131072.
        if (fault == "unplug")
            options.failAfterReads = 1;
        // 524288 - 1000 = 523288 lies inside the last chunk, which starts at 393216. The error
        // names that start, 0x60000, not the failing byte.
        if (fault == "last-chunk")
            options.failReadsFromOffset = size - 1000;
        // Slowed so that 524288 bytes take about half a second, which leaves time to cancel
        // midway.
        if (fault == "cancel")
            options.bytesPerSecond = 1000000;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(size)), options, &error), error.c_str());

        QDir().mkpath(rig.path("out"));
        QString out = rig.path("out/keep.md");
        QString smallDisk;
        if (fault == "folder")
            out = rig.path("out/missing-folder/keep.md");
        if (fault == "full") {
            smallDisk = rig.path("small");
            QDir().mkpath(smallDisk);
            if (mount("tmpfs", smallDisk.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
                QSKIP("a small tmpfs cannot be mounted here (needs root)");
            out = smallDisk + "/keep.md";
        }
        const QByteArray previous("the user's earlier dump");
        // Written after the mount, because a file created earlier would be hidden beneath the
        // tmpfs. The folder case has no earlier file, since its parent folder does not exist.
        if (fault != "folder")
            QVERIFY(writeBytes(out, previous));

        TabGui page;
        const Operation dump = runDump(page, out, size, fault == "cancel" ? 2 : 0);
        checkFailedDump(dump);
        // A failed check inside a helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> reasons = {{"unplug", "Read error at ROM offset 0x20000."},
                                                {"last-chunk", "Read error at ROM offset 0x60000."},
                                                {"folder", "Save file error." + out},
                                                {"full", "Save file error." + out},
                                                {"cancel", "Dump cancelled."}};
        QVERIFY2(dump.lines.contains(reasons[fault]), qPrintable(dump.lines.join('|')));
        // A full run of 524288 bytes reports 6 pairs; fewer show that the dump really stopped
        // early.
        if (fault == "cancel")
            QVERIFY(dump.progress.size() < expectedProgress(size).size());
        if (fault != "folder")
            checkFileUntouched(out, previous);
        // Detached while rig still exists, so that the mount is gone before the folder holding it
        // is cleaned up.
        if (!smallDisk.isEmpty())
            umount2(smallDisk.toLocal8Bit().constData(), MNT_DETACH);
    }

    void closingTheWindowDuringADump()
    {
        REQUIRE_FUSE();
        EmulatorOptions options = md();
        // At this speed 1 MiB takes about a second, so the 300 ms wait below ends well inside the
        // dump.
        options.bytesPerSecond = 1000000;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(1048576), options, &error), error.c_str());
        const QString out = rig.path("keep.md");
        QVERIFY(writeBytes(out, "earlier"));
        // Held by pointer so that the test chooses the moment the window is destroyed.
        auto page = std::make_unique<TabGui>();
        page->settingsPanel()->selectRomSize(1048576);
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        // Fetched before the click so the running state can be checked at once; not used after
        // page.reset().
        WorkerThread *dump = page->worker(CONSOLE_MD, true);
        page->button(1)->click();
        QVERIFY(dump->isRunning());
        QTest::qWait(300);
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
        // mid(12) drops the first twelve characters of the log's CRC line and leaves the value for
        // the crc attribute. Size and CRC therefore match this cartridge exactly.
        QVERIFY(writeBytes(list, QStringLiteral("<datafile><header><name>Test Dumps</name></header><game name=\"Synthetic "
                                                "Cart\"><rom name=\"a.bin\" size=\"131072\" crc=\"%1\"/></game></datafile>")
                                     .arg(crcLine(image).mid(12))
                                     .toUtf8()));
        KnownDumpsButton::setOpenDialog([list](QWidget *) { return list; });
        {
            TabGui page;
            // The menu's first action adds a list; once a list is present, the last one removes
            // it.
            page.knownDumpsButton()->menu()->actions().first()->trigger();
            QVERIFY(logLines(page).contains("List of known dumps added: Test Dumps (1 entries)"));
            const Operation dump = runDump(page, rig.path("a.md"), 131072);
            QVERIFY2(dump.lines.contains("Verified: Synthetic Cart [Test Dumps]"), qPrintable(dump.lines.join('|')));
        }
        {
            // The first window is gone by now, so the list can only come from the saved settings.
            TabGui nextRun;
            const Operation dump = runDump(nextRun, rig.path("b.md"), 131072);
            QVERIFY(dump.lines.contains("Verified: Synthetic Cart [Test Dumps]"));
            nextRun.knownDumpsButton()->menu()->actions().last()->trigger();   // remove it
        }
        // A third window shows that the removal was saved too, not just applied to the window that
        // made it.
        TabGui thirdRun;
        const Operation dump = runDump(thirdRun, rig.path("c.md"), 131072);
        QVERIFY(dump.lines.contains("Not verified: no list of known dumps is loaded."));
    }

    // "Verify by reading twice" is remembered, and catches a flaky read.
    void verifyByReadingTwice()
    {
        REQUIRE_FUSE();
        openClientSettings()->clear();
        EmulatorOptions options = md();
        // 262144 bytes are two chunks: reads 1 and 2 make up the first pass, read 3 begins the
        // second.
        options.flipOnRead = 3;   // the first chunk of the second pass
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(262144), options, &error), error.c_str());
        {
            TabGui page;
            // Off by default, which holds here because the settings were cleared; the click then
            // turns it on.
            QVERIFY(!page.settingsPanel()->verifyTwiceCheckBox()->isChecked());
            page.settingsPanel()->verifyTwiceCheckBox()->click();
        }
        TabGui nextRun;
        QVERIFY(nextRun.settingsPanel()->verifyTwiceCheckBox()->isChecked());
        const QString out = rig.path("keep.md");
        QVERIFY(writeBytes(out, "earlier"));
        const Operation dump = runDump(nextRun, out, 262144);
        checkFailedDump(dump);
        // 0x10000 is 65536, halfway into the first chunk: the message gives the place of the
        // difference, not the chunk's start.
        QVERIFY2(dump.lines.contains("The two reads differ at ROM offset 0x10000: clean the cartridge contacts and try again."),
                 qPrintable(dump.lines.join('|')));
        checkFileUntouched(out, "earlier");
    }

    // The save dialog proposes a name from what Info identified, and opens
    // where the last dump went.
    void saveDialogProposesNameAndFolder()
    {
        REQUIRE_FUSE();
        // A remembered folder would replace the "./" expected first, and verifyByReadingTwice()
        // leaves its option switched on.
        openClientSettings()->clear();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(1048576, 0x75BDD5A7), md(), &error), error.c_str());
        TabGui page;
        QStringList proposed;
        const QString folder = rig.path("dumps");
        QVERIFY(QDir().mkpath(folder));
        // Stands in for the user: records the path proposed, file name included, then answers with
        // another name in another folder.
        TabGui::setSaveDialog([&](QWidget *, const QString &, const QString &dir, const QString &) {
            proposed << dir;
            return QDir(folder).filePath("first.md");
        });
        runInfo(page);
        page.button(1)->click();
        // The first dump has to finish before the second click, or the window would still be busy.
        QVERIFY(waitIdle(page));
        page.button(1)->click();
        QVERIFY(waitIdle(page));
        // Only the folder carries over: the second proposal uses the new folder but again the
        // identified title, not the chosen first.md.
        QCOMPARE(proposed, QStringList({"./Gunstar Heroes (USA).md", folder + "/Gunstar Heroes (USA).md"}));
    }
};

// Supplies a main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for a Q_OBJECT class declared in a .cpp.
QTEST_MAIN(MdEndToEndTests)
#include "test_md_end_to_end.moc"
