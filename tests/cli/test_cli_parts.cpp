// The command line's pure parts: the name a dump gets from a title, and the
// text of the progress line.
#include <QtTest>

#include "core/DumpFileName.h"
#include "cli/ProgressLine.h"

class CliPartsTests : public QObject {
    Q_OBJECT
private slots:
    void dumpFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Gunstar Heroes (USA)" << "md" << "Gunstar Heroes (USA).md";
        QTest::newRow("forbidden characters") << "a/b\\c:d*e?f\"g<h>i|j" << "sms" << "a_b_c_d_e_f_g_h_i_j.sms";
        QTest::newRow("control characters") << "line\nbreak\x7f" << "md" << "line_break_.md";
        QTest::newRow("dots and blanks at the ends") << " ..hidden. " << "md" << "hidden.md";
        QTest::newRow("a path upwards") << "../../etc/passwd" << "md" << "_.._etc_passwd.md";
        QTest::newRow("reserved on Windows") << "con" << "md" << "_con.md";
        QTest::newRow("reserved, with an extension") << "CON.Air" << "md" << "_CON.Air.md";
        QTest::newRow("reserved, two extensions") << "lpt1.tar.gz" << "sms" << "_lpt1.tar.gz.sms";
        QTest::newRow("reserved, blank before the dot") << "Nul .x" << "md" << "_Nul .x.md";
        QTest::newRow("reserved once trimmed") << " aux . " << "md" << "_aux.md";
        QTest::newRow("longer than reserved") << "CONSOLE.x" << "md" << "CONSOLE.x.md";
        QTest::newRow("COM10 is no device") << "COM10.x" << "md" << "COM10.x.md";
        QTest::newRow("blank bared by the dots") << "A B .." << "md" << "A B.md";
        QTest::newRow("dots and blanks in turn") << ". .x. ." << "sms" << "x.sms";
        QTest::newRow("cut at a blank") << QString(199, 'a') + " " + QString(50, 'b') << "md"
                                        << QString(199, 'a') + ".md";
        QTest::newRow("cut at a dot") << QString(198, 'a') + " ." + QString(50, 'b') << "md"
                                      << QString(198, 'a') + ".md";
        QTest::newRow("no title") << "" << "md" << "cartridge.md";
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
        const QString name = ::dumpFileName(QString(300, QChar(0x3042)), QStringLiteral("md"));   // 3 bytes each in UTF-8
        QVERIFY(name.endsWith(".md"));
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(!name.at(name.size() - 4).isHighSurrogate());
        const QString emoji = ::dumpFileName(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), QStringLiteral("md"));
        QVERIFY(emoji.toUtf8().size() <= 255);
        QVERIFY(!emoji.at(emoji.size() - 4).isHighSurrogate());
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("no speed yet") << qint64(0) << qint64(5242880) << -1.0 << "  0%  0.0 of 5.0 MiB";
        QTest::newRow("half way") << qint64(2621440) << qint64(5242880) << 1048576.0
                                  << " 50%  2.5 of 5.0 MiB   1024 KiB/s  0:03 left";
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
};

QTEST_GUILESS_MAIN(CliPartsTests)
#include "test_cli_parts.moc"
