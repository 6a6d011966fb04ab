// The report's text: outside text cannot forge a line or a section, the
// hashes are written as catalogues write them, and a report that cannot be
// saved says why and leaves nothing behind.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/DumpReport.h"

class DumpReportTests : public QObject {
    Q_OBJECT
private slots:
    void outsideTextStaysOnItsLine()
    {
        DumpReport report;
        // Three of the texts could break the layout: a line break before a section title, a line
        // break before a false Size line, and a control character with U+202E, which reverses the
        // reading direction. They must come out as visible escapes.
        report.addRun({QDateTime(QDate(2026, 12, 16), QTime(18, 30, 5), Qt::UTC), "/media/x\n[File]",
                       "HARIX\r\nSize: 1", QStringLiteral("FW\x07") + QChar(0x202E) + "01.2", "Mega Drive"});
        const QStringList lines = QString::fromUtf8(report.utf8()).split('\n');
        // A bracket at the start of a line opens a section, so had the drive's line break gone
        // through, [File] would be a third match.
        QCOMPARE(lines.filter(QRegularExpression("^\\[")), (QStringList{"[Program]", "[Dumper]"}));
        QVERIFY(lines.contains("Drive: /media/x\\n[File]"));
        QVERIFY(lines.contains("Label: HARIX\\r\\nSize: 1"));
        QVERIFY(lines.contains("Firmware: FW\\x07\\u202e01.2"));
        QVERIFY(lines.contains("Date: 2026-12-16T18:30:05Z"));
        QVERIFY(lines.filter(QRegularExpression("^Size")).isEmpty());
    }

    void hashesInLowerCaseHex()
    {
        RomHashes hashes;
        // The leading zeros matter: 0x00ABCDEF must keep eight digits, and the 0x0F bytes below
        // two digits each.
        hashes.crc32 = 0x00ABCDEF;
        hashes.md5 = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        hashes.sha1 = QByteArray(20, '\xAB');
        hashes.sha256 = QByteArray(32, '\x0F');
        DumpReport report;
        report.addFile("/tmp/some folder/Game.md", 131072, hashes);
        const QStringList lines = QString::fromUtf8(report.utf8()).split('\n');
        QVERIFY(lines.contains("File: Game.md"));
        QVERIFY(lines.contains("Folder: /tmp/some folder"));
        QVERIFY(lines.contains("Size: 131072"));
        QVERIFY(lines.contains("CRC-32: 00abcdef"));
        QVERIFY(lines.contains("MD5: 00112233445566778899aabbccddeeff"));
        QVERIFY(lines.contains("SHA-1: " + QString("ab").repeated(20)));
        QVERIFY(lines.contains("SHA-256: " + QString("0f").repeated(32)));
    }

    void savedBesideTheFileOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Game.md");
        DumpReport report;
        report.section("Program");
        report.line("Program", "test");
        QString why;
        QVERIFY2(report.saveBeside(file, &why), qPrintable(why));
        QCOMPARE(DumpReport::pathFor(file), file + ".txt");
        QFile saved(file + ".txt");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("[Program]\nProgram: test\n"));
        // A folder in the report's place: refused with a reason, nothing left over.
        const QString blocked = dir.filePath("Blocked.md");
        // A folder at Blocked.md.txt blocks the report's path by its kind, which stops root as
        // well; missing permissions would not.
        QVERIFY(QDir().mkdir(blocked + ".txt"));
        QVERIFY(!report.saveBeside(blocked, &why));
        QVERIFY(!why.isEmpty());
        // Game.md itself was never made, so the first report is the one file expected. Hidden is
        // in the filter so that a temporary file with a leading dot would be seen too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Game.md.txt"});
    }
};

QTEST_GUILESS_MAIN(DumpReportTests)
#include "test_dump_report.moc"
