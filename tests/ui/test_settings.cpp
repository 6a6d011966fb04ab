// The cartridge settings panel: option lists per console, ROM size selection.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "TestConsoles.h"
#include "ui/Settings.h"

namespace {
// Reads the item texts in index order, so one QCOMPARE against a literal list checks wording,
// order and count together. Order matters because the tests below pick entries by position.
QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}
}   // namespace

// Each slot builds its own Settings, so no pick leaks from one test to the next. Qt Test pairs a
// slot with its _data twin by name and runs it once per row. Picks are simulated through the
// lists' activated signal, and the outcome is read back from the panel's getters.
class SettingsTests : public QObject {
    Q_OBJECT
private slots:
    // There is no setConsole() call here: these are the lists, values and labels the constructor
    // leaves in place.
    void megaDriveLists()
    {
        Settings s;
        QCOMPARE(s.title(), QStringLiteral("Settings"));
        QCOMPARE(entries(s.mmcTypeList()),
                 QStringList({"Normal", "Super Street Fighter", "Homebrew"}));
        QCOMPARE(entries(s.romSizeList()),
                 QStringList({"128 Kbytes", "256 Kbytes", "384 Kbytes", "512 Kbytes", "640 Kbytes",
                              "768 Kbytes", "1024 Kbytes", "1280 Kbytes", "1536 Kbytes", "2048 Kbytes",
                              "2560 Kbytes", "3072 Kbytes", "4096 Kbytes", "5120 Kbytes"}));
        QCOMPARE(entries(s.ramTypeList()),
                 QStringList({"Auto", "SRAM", "EEPROM (Sega wiring)", "EEPROM (Acclaim wiring)", "EEPROM (EA wiring)",
                              "EEPROM (Codemasters wiring)"}));
        QCOMPARE(entries(s.ramSizeList()),
                 QStringList({"Auto", "128 B", "256 B", "1 K", "2 K", "8 K", "16 K", "32 K", "64 K"}));
        const CartSettings &c = s.cartSettings();
        QCOMPARE(c.mmcType, 0);
        // Sizes are held in bytes: the first entry, "128 Kbytes", is 128 * 1024 = 131072.
        QCOMPARE(c.romSize, 131072);
        QCOMPARE(c.ramType, 0);
        QCOMPARE(c.ramSize, 0);
        QCOMPARE(s.label(0)->text(), QStringLiteral("MMC TYPE:"));
        QCOMPARE(s.label(3)->text(), QStringLiteral("RAM SIZE:"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!s.checkBox(i)->isEnabled());
            QVERIFY(s.checkBox(i)->isChecked());
            // The trailing spaces are part of the caption; the comparison is exact.
            QCOMPARE(s.checkBox(i)->text(), QStringLiteral("Not Used       "));
        }
    }

    void masterSystemLists()
    {
        Settings s;
        s.setConsole(&smsConsole());
        // The list isn't sorted by size, and its first entry is the default, so reordering it
        // would also change the 262144 expected below.
        QCOMPARE(entries(s.romSizeList()),
                 QStringList({"256 Kbytes", "128 Kbytes", "1024 Kbytes", "512 Kbytes", "32 Kbytes",
                              "432 Kbytes", "64 Kbytes", "48 Kbytes", "800 Kbytes", "8 Kbytes",
                              "16 Kbytes"}));
        QCOMPARE(entries(s.ramTypeList()), QStringList{"NOT USED"});
        QVERIFY(!s.ramTypeList()->isEnabled());
        // The mapper: the Sega mapper's cartridges, or Codemasters'.
        QCOMPARE(entries(s.mmcTypeList()), QStringList({"Sega", "Codemasters"}));
        QVERIFY(s.mmcTypeList()->isEnabled());
        // No header tells a Master System cartridge's save RAM: the user picks it.
        QCOMPARE(entries(s.ramSizeList()), QStringList({"8 K", "16 K", "32 K"}));
        QVERIFY(s.ramSizeList()->isEnabled());
        QVERIFY(s.romSizeList()->isEnabled());
        QCOMPARE(s.label(0)->text(), QStringLiteral("MMC TYPE:"));
        QCOMPARE(s.label(1)->text(), QStringLiteral("ROM SIZE:"));
        QCOMPARE(s.label(2)->text(), QStringLiteral("Not Used:"));
        // The tool tips say what a list is for on this console, or that it is not used.
        for (QWidget *w : std::initializer_list<QWidget *>{s.label(2), s.ramTypeList()})
            QCOMPARE(w->toolTip(), QStringLiteral("Not used for Master System cartridges."));
        QVERIFY2(s.mmcTypeList()->toolTip().contains("Codemasters"), qPrintable(s.mmcTypeList()->toolTip()));
        QVERIFY2(s.ramSizeList()->toolTip().contains("no Master System header tells it"),
                 qPrintable(s.ramSizeList()->toolTip()));
        // Goes to the Mega Drive and back, so the checks after the return cover a reload of the
        // Master System lists and not just their first load.
        s.setConsole(&mdConsole());
        QVERIFY2(s.ramTypeList()->toolTip().contains("serial EEPROM"), qPrintable(s.ramTypeList()->toolTip()));
        QCOMPARE(s.label(2)->toolTip(), s.ramTypeList()->toolTip());
        s.setConsole(&smsConsole());
        QCOMPARE(s.label(3)->text(), QStringLiteral("RAM SIZE:"));
        // The defaults are the first entries again: 256 * 1024 = 262144, and "8 K" as 8 * 1024 =
        // 8192.
        QCOMPARE(s.cartSettings().romSize, 262144);
        QCOMPARE(s.cartSettings().ramSize, 8192);
        // Emitting the signal doesn't move the list's current index, so the panel has to act on
        // the position it is passed: 2 is "32 K", 32 * 1024 = 32768.
        emit s.ramSizeList()->activated(2);
        QCOMPARE(s.ramSize(), 32768);
    }

    void userChoiceSetsValues()
    {
        Settings s;
        // activated(int) is what a user's pick emits.
        emit s.romSizeList()->activated(9);
        emit s.ramSizeList()->activated(1);
        emit s.mmcTypeList()->activated(2);
        emit s.ramTypeList()->activated(1);
        // Position 9, counted from 0, is "2048 Kbytes": 2048 * 1024 = 2097152.
        QCOMPARE(s.cartSettings().romSize, 2097152);
        QCOMPARE(s.cartSettings().ramSize, 128);
        // Position 2 gives 1, so mmcType is a value looked up for the entry and not the list
        // position itself.
        QCOMPARE(s.cartSettings().mmcType, 1);   // "Homebrew": the 315-5779 too
        QCOMPARE(s.cartSettings().ramType, 1);
        // Reselecting the loaded console keeps the choice; a switch and back resets it.
        s.setConsole(&mdConsole());
        QCOMPARE(s.cartSettings().romSize, 2097152);
        s.setConsole(&smsConsole());
        s.setConsole(&mdConsole());
        QCOMPARE(s.cartSettings().romSize, 131072);
        // The stored size and the entry on display must agree after a reload.
        QCOMPARE(s.romSizeList()->currentIndex(), 0);
    }

    // The MMC TYPE is a choice only once the user picks it; until then, and
    // again after a switch of console, the cartridge tells its mapper.
    void mapperChoice_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("position");   // -1: no pick
        QTest::addColumn<QString>("mapper");
        // Compare with the next row: "Normal" is already the entry at position 0, yet only picking
        // it turns the empty answer into "none".
        QTest::newRow("md, untouched") << "md" << -1 << "";
        QTest::newRow("md Normal") << "md" << 0 << "none";
        QTest::newRow("md Super Street Fighter") << "md" << 1 << "ssf2";
        QTest::newRow("md Homebrew") << "md" << 2 << "ssf2";
        QTest::newRow("sms, untouched") << "sms" << -1 << "";
        QTest::newRow("sms Sega") << "sms" << 0 << "sega";
        QTest::newRow("sms Codemasters") << "sms" << 1 << "codemasters";
    }

    void mapperChoice()
    {
        QFETCH(QString, console);
        QFETCH(int, position);
        QFETCH(QString, mapper);
        Settings s;
        // The console is passed by address, so testConsole() has to return a reference to an
        // object that outlives the panel's use of it.
        s.setConsole(&testConsole(console));
        if (position >= 0)
            emit s.mmcTypeList()->activated(position);
        QCOMPARE(s.mapperChoice(), mapper);
        // Loading the same console a second time must not drop the pick.
        s.setConsole(&testConsole(console));
        QCOMPARE(s.mapperChoice(), mapper);
        // Leaves for whichever console the row doesn't name, then returns. The answer must then be
        // empty for picked rows too; QString() compares equal to "".
        s.setConsole(console == "md" ? &smsConsole() : &mdConsole());
        s.setConsole(&testConsole(console));
        QCOMPARE(s.mapperChoice(), QString());
    }

    void selectRomSize_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("romSize");
        QTest::addColumn<QString>("shown");
        QTest::newRow("md 2 MiB") << "md" << 2097152 << 2097152 << "2048 Kbytes";
        QTest::newRow("md 5 MiB") << "md" << 5242880 << 5242880 << "5120 Kbytes";
        // 48 Kbytes is only in the Master System list, so the Mega Drive panel stays at its
        // default.
        QTest::newRow("md 48 KiB unchanged") << "md" << 49152 << 131072 << "128 Kbytes";
        // 99792 / 1024 is about 97.5: a size matching no entry is ignored, not rounded to a
        // neighbour.
        QTest::newRow("md odd size unchanged") << "md" << 99792 << 131072 << "128 Kbytes";
        QTest::newRow("md 0 unchanged") << "md" << 0 << 131072 << "128 Kbytes";
        QTest::newRow("sms 48 KiB") << "sms" << 49152 << 49152 << "48 Kbytes";
        QTest::newRow("sms 8 KiB") << "sms" << 8192 << 8192 << "8 Kbytes";
        QTest::newRow("sms 432 KiB") << "sms" << 442368 << 442368 << "432 Kbytes";
        // The largest Master System entry is 1024 Kbytes, so 2 MiB isn't clamped to it; the
        // default 256 Kbytes stays.
        QTest::newRow("sms 2 MiB unchanged") << "sms" << 2097152 << 262144 << "256 Kbytes";
    }

    void selectRomSize()
    {
        QFETCH(QString, console);
        QFETCH(int, size);
        QFETCH(int, romSize);
        QFETCH(QString, shown);
        Settings s;
        s.setConsole(&testConsole(console));
        // Called on a freshly loaded console, so "unchanged" in the row names means that console's
        // first entry.
        s.selectRomSize(size);
        QCOMPARE(s.romSize(), romSize);
        QCOMPARE(s.romSizeList()->currentText(), shown);
    }
};

QTEST_MAIN(SettingsTests)
#include "test_settings.moc"
