// The learned-cartridges file: rows as written, rows that do not read, and
// a cartridge learned again.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "core/LearnedCartridges.h"

class LearnedCartridgesTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", dataHome.path().toUtf8()); }

    void rows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reads");
        QTest::newRow("md row") << "md\t75bdd5a7\t1048576\tSome Cart" << true;
        QTest::newRow("sms row") << "sms\t72ed54\t8192\tOther" << true;
        QTest::newRow("console this build does not know") << "gb\t75bdd5a7\t1048576\tX" << true;
        QTest::newRow("console key not a word") << "G B\t75bdd5a7\t1048576\tX" << false;
        QTest::newRow("key not hex") << "md\txyz\t1048576\tX" << false;
        QTest::newRow("key too long") << "md\t175bdd5a7\t1048576\tX" << false;
        QTest::newRow("size zero") << "md\t1\t0\tX" << false;
        QTest::newRow("size not a number") << "md\t1\t1k\tX" << false;
        QTest::newRow("no name") << "md\t1\t1024\t" << false;
        QTest::newRow("a field too many") << "md\t1\t1024\tX\tY" << false;
        QTest::newRow("empty") << "" << false;
    }

    void rows()
    {
        QFETCH(QString, line);
        QFETCH(bool, reads);
        QCOMPARE(parseLearnedRow(line).has_value(), reads);
    }

    void rememberedAndFound()
    {
        QFile::remove(learnedCartridgesPath());
        QVERIFY(!findLearnedCartridge(QStringLiteral("md"), 0x1234).has_value());
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x1234, 131072, "First\nName"}));
        QVERIFY(rememberLearnedCartridge({QStringLiteral("sms"), 0x1234, 32768, "Other console"}));
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x1234, 262144, "Second"}));   // replaces the first
        const auto md = findLearnedCartridge(QStringLiteral("md"), 0x1234);
        QVERIFY(md.has_value());
        QCOMPARE(md->name, QStringLiteral("Second"));
        QCOMPARE(md->size, 262144u);
        QCOMPARE(findLearnedCartridge(QStringLiteral("sms"), 0x1234)->name, QStringLiteral("Other console"));

        // A line break in a name stays inside its row.
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x99, 131072, "Two\nLines"}));
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x99)->name, QStringLiteral("Two Lines"));

        // Rows that do not read are passed over; the rest still count.
        QFile file(learnedCartridgesPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("garbage line\nmd\t77\t1024\tAfter garbage\n");
        file.close();
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x77)->name, QStringLiteral("After garbage"));
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x1234)->name, QStringLiteral("Second"));
    }

private:
    QTemporaryDir dataHome;
};

QTEST_GUILESS_MAIN(LearnedCartridgesTests)
#include "test_learned_cartridges.moc"
