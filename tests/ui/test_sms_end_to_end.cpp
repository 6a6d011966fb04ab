// The Master System from end to end: "Info" and "Dump" on the real Dump tab,
// through the emulated dumper mounted with FUSE, with every command sector
// the client sends checked in the dumper's command record.
#include <QComboBox>
#include <QtTest>

#include "DumperRig.h"
#include "core/ConsoleType.h"

namespace {
std::vector<uint8_t> cartridge(size_t size, uint32_t key = 0)
{
    return testCartridge(EmulatorOptions::Console::MasterSystem, size, key);
}

EmulatorOptions sms()
{
    return emulatorOptions(EmulatorOptions::Console::MasterSystem, "HARIX");
}

// (cartridge address, value) of each command the dumper carried out.
QList<QPair<uint32_t, uint16_t>> busWrites(const EmulatorMount &emulator)
{
    QList<QPair<uint32_t, uint16_t>> writes;
    for (const RecordedCommand &c : emulator.commands()) {
        if (c.status == "ok" && c.word == 0x0613)
            writes.append({c.busAddress / 2, c.value});
    }
    return writes;
}

QList<QPair<uint32_t, uint16_t>> pagingSequence(int banks)
{
    QList<QPair<uint32_t, uint16_t>> writes;
    for (int i = 0; i < banks; ++i)
        writes.append({0xFFFF, uint16_t(i)});
    return writes;
}

TabGui *smsPage(TabGui &page)
{
    page.select_console(CONSOLE_SMS);
    return &page;
}
}   // namespace

class SmsEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    void init() { useOnlyTheGivenDrive(); }
    void cleanup() { resetDriveQueries(); }

    void infoIdentifies_data()
    {
        QTest::addColumn<int>("cartSize");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kbytes");
        QTest::addColumn<QString>("panel");
        // A shared key resolves to the earliest row, also for the 32 KiB cartridge.
        QTest::newRow("shared key") << 32768 << 0xC4507250u << "Teddy Boy Blues (Japan) (Proto) (Ep-MyCard)" << 48
                                    << "48 Kbytes";
        QTest::newRow("8 KiB system ROM") << 8192 << 0x0072ED54u << "[BIOS] Sega Master System (USA, Europe) (v1.3)"
                                          << 8 << "8 Kbytes";
        QTest::newRow("432 KiB") << 442368 << 0xFF478834u << "Dallyeora Pigu-Wang (Korea) (Unl)" << 432
                                 << "432 Kbytes";
    }

    void infoIdentifies()
    {
        QFETCH(int, cartSize);
        QFETCH(uint, key);
        QFETCH(QString, name);
        QFETCH(int, kbytes);
        QFETCH(QString, panel);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(cartSize), key), sms(), &error), error.c_str());
        TabGui page;
        smsPage(page);
        const Operation info = runInfo(page);
        QCOMPARE(info.lines, QStringList({"--Device information--", "Driver label: HARIX", "Device firmware: HX-FW 2.10",
                                          "", "", "Find game: " + name,
                                          QStringLiteral("Please set ROM SIZE to %1 Kbytes to dump ROM.").arg(kbytes),
                                          // A hit reads no more than the first 8 KiB; the
                                          // synthetic headers stand at 0x7FF0.
                                          "No cartridge header found in the first 8 KiB."}));
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), panel);
        QCOMPARE(busWrites(rig.emulator),
                 (QList<QPair<uint32_t, uint16_t>>{{0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}}));
        QCOMPARE(int(rig.emulator.commands().size()), 4);
    }

    // The table misses: the size is where bank 0 repeats, never less than
    // the header's size code. A 48 KiB cartridge repeats bank by bank modulo
    // 3 and never shows bank 0 again at a power of two: the largest size then,
    // not the header's 32 KiB, which would cut the dump short.
    void infoUnknownCartridge_data()
    {
        QTest::addColumn<int>("cartSize");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("blankPastRom");   // the window shows 0xFF past the ROM, no mirror
        QTest::addColumn<int>("kbytes");
        QTest::newRow("128 KiB") << 131072 << true << false << 128;
        QTest::newRow("48 KiB, header says 32 KiB") << 49152 << true << false << 1024;
        QTest::newRow("48 KiB without header") << 49152 << false << false << 1024;
        QTest::newRow("128 KiB, blank past it") << 131072 << true << true << 128;
        QTest::newRow("48 KiB, header says 32 KiB, blank past it") << 49152 << true << true << 48;
        QTest::newRow("48 KiB without header, blank past it") << 49152 << false << true << 48;
        QTest::newRow("16 KiB without header, blank past it") << 16384 << false << true << 16;
    }

    void infoUnknownCartridge()
    {
        QFETCH(int, cartSize);
        QFETCH(bool, header);
        QFETCH(bool, blankPastRom);
        QFETCH(int, kbytes);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = cartridge(size_t(cartSize));
        if (cartSize >= 32768) {
            QCOMPARE(image[0x7FFF], uint8_t(cartSize == 49152 ? 0x4C : 0x4F));   // the header's size code
            if (!header)
                image[0x7FF0] = 'X';
        }
        EmulatorOptions options = sms();
        options.openBusPastImage = blankPastRom;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(image, options, &error), error.c_str());
        TabGui page;
        smsPage(page);
        const Operation info = runInfo(page);
        QCOMPARE(info.lines.mid(5, 4), missLines());
        QCOMPARE(info.lines.value(9),
                 header ? QStringLiteral("--Cartridge header--") : QStringLiteral("No cartridge header found."));
        QCOMPARE(info.lines.last(), QStringLiteral("ROM SIZE set to %1 Kbytes from the cartridge.").arg(kbytes));
        QCOMPARE(page.settingsPanel()->romSize(), kbytes * 1024);
        QVERIFY(page.settingsPanel()->romSize() >= cartSize);
    }

    void infoWithoutDriveWritesNoCommand()
    {
        REQUIRE_FUSE();
        // The dumper is mounted but not the drive the client uses: nothing reaches it.
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(131072), sms(), &error), error.c_str());
        setFixedDrive(std::string());
        TabGui page;
        smsPage(page);
        const Operation info = runInfo(page);
        QCOMPARE(info.lines, QStringList{"Can not open dump device."} + missLines());
        QVERIFY(rig.emulator.commands().empty());
        QCOMPARE(page.settingsPanel()->romSize(), 262144);
    }

    // Every size is read bank by bank through 0xFFFF and 0x4000, the one view
    // the dumper defines whatever paging was left behind; the first bank is
    // paged in once more at the end, to check that the cartridge is the same.
    void dumps_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("banks");
        QTest::newRow("8 KiB") << 8192 << 1;
        QTest::newRow("32 KiB") << 32768 << 2;
        QTest::newRow("48 KiB") << 49152 << 3;
        QTest::newRow("64 KiB") << 65536 << 4;
        QTest::newRow("256 KiB") << 262144 << 16;
        QTest::newRow("432 KiB") << 442368 << 27;
        QTest::newRow("800 KiB") << 819200 << 50;
        QTest::newRow("1 MiB") << 1048576 << 64;
    }

    void dumps()
    {
        QFETCH(int, size);
        QFETCH(int, banks);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(size)), sms(), &error), error.c_str());
        TabGui page;
        smsPage(page);
        const QString out = rig.path("dump.sms");
        QVERIFY(writeBytes(out, QByteArray(70000, 'x')));   // replaced, not kept in part
        const Operation dump = runDump(page, out, size);
        const QByteArray saved = fileBytes(out);
        QCOMPARE(saved.size(), size);
        QVERIFY(saved == rig.imageBytes(size_t(size)));
        // Cartridges of 32 KiB and more carry a header at 0x7FF0.
        const QString checksum = size < 32768 ? QStringLiteral("Header checksum: no header")
                                              : QStringLiteral("Header checksum: OK (0x%1)")
                                                    .arg(rig.image[0x7FFA] | rig.image[0x7FFB] << 8, 4, 16, QLatin1Char('0'));
        // The built-in table knows every row's whole image: consulted, no match.
        const QString verdict = QStringLiteral("Not verified: no known dump has CRC-32 0x%1 and size %2.")
                                    .arg(crcLine(saved).mid(12))
                                    .arg(size);
        QCOMPARE(dump.lines.mid(0, 7), QStringList({"Reading data from ROM to file:", out, "Save file success." + out,
                                                    crcLine(saved), checksum, verdict, ">Success!"}));
        QList<QPair<int, int>> progress{{1, size}};
        for (int i = 0; i < banks; ++i)
            progress << qMakePair(i * 16384, size);
        progress << qMakePair(1, 1);
        QCOMPARE(dump.progress, progress);
        QCOMPARE(dump.statuses, QList<int>{1});
        QCOMPARE(busWrites(rig.emulator), pagingSequence(banks) << qMakePair(0xFFFFu, uint16_t(0)));
    }

    // "Info" leaves the cartridge paged, and the dumper keeps that state for
    // the next run, of this program or another: small ROMs must come out
    // whole after it as well as on a dumper fresh from the box.
    void smallRoms_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("infoFirst");
        for (int kb : {8, 16, 32, 48}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 KiB").arg(kb))) << kb * 1024 << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 KiB after Info").arg(kb))) << kb * 1024 << true;
        }
    }

    void smallRoms()
    {
        QFETCH(int, size);
        QFETCH(bool, infoFirst);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(size)), sms(), &error), error.c_str());
        if (infoFirst) {
            TabGui earlier;
            smsPage(earlier);
            runInfo(earlier);
        }
        TabGui page;   // a fresh run of the client
        smsPage(page);
        const QString out = rig.path("small.sms");
        const Operation dump = runDump(page, out, size);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(fileBytes(out) == rig.imageBytes(size_t(size)));
    }

    // On the banked path every fault ends in status 0, no success line, and
    // the user's existing file untouched.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("unplugged between banks") << "unplug";
        QTest::newRow("command file cannot be written") << "command";
        QTest::newRow("bank read fails") << "bank";
        QTest::newRow("cancelled between banks") << "cancel";
    }

    void faults()
    {
        QFETCH(QString, fault);
        REQUIRE_FUSE();
        const int size = 262144;
        EmulatorOptions options = sms();
        if (fault == "unplug")
            options.failAfterReads = 3;
        if (fault == "command")
            options.failCommandWrites = true;
        if (fault == "bank")
            options.failReadsFromOffset = 0x8000;   // the bank window
        if (fault == "cancel")
            options.bytesPerSecond = 200000;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(cartridge(size_t(size)), options, &error), error.c_str());
        const QString out = rig.path("keep.sms");
        const QByteArray previous("the user's earlier dump");
        QVERIFY(writeBytes(out, previous));
        TabGui page;
        smsPage(page);
        const Operation dump = runDump(page, out, size, fault == "cancel" ? 3 : 0);
        checkFailedDump(dump);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> reasons = {{"unplug", "Read error at ROM offset 0xc000."},
                                                {"command", "Paging command for bank 0 could not be sent."},
                                                {"bank", "Read error at ROM offset 0x0."},
                                                {"cancel", "Dump cancelled."}};
        QVERIFY2(dump.lines.contains(reasons[fault]), qPrintable(dump.lines.join('|')));
        if (fault == "cancel")
            QVERIFY(busWrites(rig.emulator).size() < 16);
        checkFileUntouched(out, previous);
    }
};

QTEST_MAIN(SmsEndToEndTests)
#include "test_sms_end_to_end.moc"
