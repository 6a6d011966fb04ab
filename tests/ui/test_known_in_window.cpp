// Info on the real Dump tab, through the emulated dumper, on a cartridge
// whose header's serial is in the built-in list: named from the list, and
// the settings panel set to what the entry says the cartridge holds (its
// ROM size, its save's type and size), which the user may still change.
#include <QComboBox>
#include <QtTest>

#include <cstring>

#include "TestConsoles.h"
#include "DumperRig.h"
#include "PrivateHome.h"
#include "core/ClientSettings.h"
#include "core/SaveType.h"

class KnownInWindowTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(home_.isValid()); }

    void init()
    {
        useOnlyTheGivenDrive();
        openClientSettings()->clear();
    }

    void cleanup() { resetDriveQueries(); }

    void identifiedCartridgeSetsThePanel_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ramType");
        QTest::addColumn<QString>("ramSize");
        QTest::addColumn<int>("saveType");
        QTest::newRow("battery-backed RAM") << QByteArray("GM G-4532  -00")
                                            << "Title: A Ressha de Ikou MD - Take the \"A\" Train (Japan)" << "SRAM"
                                            << "32 K" << int(SaveType::Sram);
        QTest::newRow("serial EEPROM") << QByteArray("GM G-4084  -00")
                                       << "Title: Evander Holyfield's 'Real Deal' Boxing (World)"
                                       << "EEPROM (Sega wiring)" << "128 B" << int(SaveType::EepromSega);
    }

    void identifiedCartridgeSetsThePanel()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QString, title);
        QFETCH(QString, ramType);
        QFETCH(QString, ramSize);
        QFETCH(int, saveType);
        REQUIRE_FUSE();
        const auto kind = EmulatorOptions::Console::MegaDrive;
        std::vector<uint8_t> image = testCartridge(kind, 524288);
        std::memcpy(image.data() + 0x180, serial.constData(), 14);
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(image, emulatorOptions(kind, "HARIX"), &error), error.c_str());
        TabGui page;
        page.select_console(&mdConsole());
        Settings *panel = page.settingsPanel();
        // What the user had chosen before: the entry's rows replace it.
        panel->ramTypeList()->setCurrentIndex(panel->ramTypeList()->count() - 1);
        panel->ramSizeList()->setCurrentIndex(panel->ramSizeList()->count() - 1);
        panel->selectRomSize(131072);

        const Operation info = runInfo(page);
        QVERIFY2(info.lines.contains(title), qPrintable(info.lines.join('|')));
        QCOMPARE(panel->romSizeList()->currentText(), QStringLiteral("512 Kbytes"));
        QCOMPARE(panel->mmcTypeList()->currentText(), QStringLiteral("Normal"));
        QCOMPARE(panel->ramTypeList()->currentText(), ramType);
        QCOMPARE(panel->ramSizeList()->currentText(), ramSize);
        QCOMPARE(panel->cartSettings().ramType, saveType);
    }

private:
    PrivateHome home_;
};

QTEST_MAIN(KnownInWindowTests)
#include "test_known_in_window.moc"
