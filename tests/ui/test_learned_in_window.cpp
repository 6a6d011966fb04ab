// Info on the real Dump tab, through the emulated dumper, on a cartridge
// that only an earlier verified dump taught: named from what was learned,
// and its learned size preselected in the ROM size list.
#include <QComboBox>
#include <QtTest>

#include <zlib.h>

#include "TestConsoles.h"
#include "DumperRig.h"
#include "PrivateHome.h"
#include "core/ClientSettings.h"
#include "core/LearnedCartridges.h"

class LearnedInWindowTests : public QObject {
    Q_OBJECT
private slots:
    // Settings and learned cartridges of a folder of the test's own.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
    }

    void init()
    {
        useOnlyTheGivenDrive();
        openClientSettings()->clear();
        QFile::remove(learnedCartridgesPath());
    }

    void cleanup() { resetDriveQueries(); }

    void learnedSizeIsPreselected_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("infoLine");
        QTest::newRow("MD") << false << "Title: Learned Cart (learned)";
        QTest::newRow("SMS") << true << "Find game: Learned Cart (learned)";
    }

    void learnedSizeIsPreselected()
    {
        QFETCH(bool, sms);
        QFETCH(QString, infoLine);
        REQUIRE_FUSE();
        const auto kind = sms ? EmulatorOptions::Console::MasterSystem : EmulatorOptions::Console::MegaDrive;
        const ConsoleProfile &console = sms ? smsConsole() : mdConsole();
        // A 128 KiB cartridge whose header says 128 KiB, learned as 512 KiB:
        // only the learned row can preselect 512.
        const std::vector<uint8_t> image = testCartridge(kind, 131072);
        const auto key = quint32(crc32(0L, image.data(), 8192));
        QVERIFY(rememberLearnedCartridge({sms ? "sms" : "md", key, 524288, "Learned Cart"}));
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(image, emulatorOptions(kind, "HARIX"), &error), error.c_str());
        TabGui page;
        page.select_console(&console);
        page.settingsPanel()->selectRomSize(131072);
        const Operation info = runInfo(page);
        QVERIFY2(info.lines.contains(infoLine), qPrintable(info.lines.join('|')));
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), QStringLiteral("512 Kbytes"));
    }

private:
    PrivateHome home_;
};

QTEST_MAIN(LearnedInWindowTests)
#include "test_learned_in_window.moc"
