// The window's report: a dump saves FILE.txt beside itself with the file's
// hashes, the verdict beside the read map links it, and the log line of the
// saved file opens its folder. "Write a report beside each dump" off saves
// none, and stays off; a report that cannot be saved fails nothing.
#include <QCheckBox>
#include <QLabel>
#include <QTextBlock>
#include <QtTest>

#include "DumperRig.h"
#include "ReportFile.h"
#include "TestConsoles.h"
#include "ui/Console.h"
#include "ui/OpenLocation.h"
#include "ui/ReadMap.h"

namespace {
constexpr int kSize = 131072;

void startCartridge(DumperRig &rig, EmulatorOptions::Console console)
{
    std::string error;
    QVERIFY2(rig.start(testCartridge(console, kSize), emulatorOptions(console), &error), error.c_str());
}

// Clicks the log's paragraph that begins with `start`.
void clickLine(Console *log, const QString &start)
{
    const QTextBlock block = log->document()->find(start).block();
    QVERIFY2(block.isValid(), qPrintable(log->toPlainText()));
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    log->ensureCursorVisible();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->cursorRect(cursor).center());
}
}   // namespace

class ReportWindowTests : public QObject {
    Q_OBJECT
    QList<QUrl> opened_;

private slots:
    void init()
    {
        useOnlyTheGivenDrive();
        opened_.clear();
        setLocationOpener([this](const QUrl &url) {
            opened_ << url;
            return true;
        });
    }
    void cleanup()
    {
        setLocationOpener({});
        resetDriveQueries();
    }

    void reportBesideTheDump_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::newRow("MD") << false;
        QTest::newRow("SMS") << true;
    }

    void reportBesideTheDump()
    {
        QFETCH(bool, sms);
        REQUIRE_FUSE();
        DumperRig rig;
        startCartridge(rig, sms ? EmulatorOptions::Console::MasterSystem : EmulatorOptions::Console::MegaDrive);
        if (QTest::currentTestFailed())
            return;
        TabGui page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (sms)
            page.select_console(&smsConsole());
        QVERIFY(page.settingsPanel()->reportCheckBox()->isChecked());
        const QString out = rig.path("game.rom");
        const Operation dump = runDump(page, out, kSize);
        QCOMPARE(dump.statuses, QList<int>{1});
        checkReportHashes(out + ".txt", fileBytes(out), "game.rom");

        // The result links the report.
        QLabel *link = page.verdictBadge()->reportLink();
        QVERIFY(link->isVisible());
        QVERIFY2(link->text().contains("href="), qPrintable(link->text()));
        const QString href = link->text().section('"', 1, 1);
        emit link->linkActivated(href);
        QCOMPARE(opened_.value(0), QUrl::fromLocalFile(QFileInfo(out + ".txt").absoluteFilePath()));

        // The saved file's line opens its folder; another line opens nothing.
        clickLine(page.console(), "Reading data from ROM to file:");
        QCOMPARE(opened_.size(), 1);
        clickLine(page.console(), "Save file success.");
        QCOMPARE(opened_.size(), 2);
        QCOMPARE(opened_.value(1), QUrl::fromLocalFile(QFileInfo(out).absolutePath()));
    }

    void reportTurnedOff()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        startCartridge(rig, EmulatorOptions::Console::MegaDrive);
        if (QTest::currentTestFailed())
            return;
        {
            TabGui page;
            page.settingsPanel()->reportCheckBox()->click();
            QVERIFY(!page.settingsPanel()->reportCheckBox()->isChecked());
        }
        // Remembered for the next window.
        TabGui page;
        QVERIFY(!page.settingsPanel()->reportCheckBox()->isChecked());
        const QString out = rig.path("plain.rom");
        const Operation dump = runDump(page, out, kSize);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(fileBytes(out) == rig.imageBytes(kSize));
        QVERIFY(!QFileInfo::exists(out + ".txt"));
        QVERIFY(page.verdictBadge()->reportLink()->isHidden());
        page.settingsPanel()->reportCheckBox()->click();   // back on for the other cases
    }

    // A report that cannot be saved (the dump's name is so long that the
    // report's, four characters more, passes the file system's limit): the
    // dump stands, the report's failure is one line, and nothing links a
    // report.
    void reportThatCannotBeSaved()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        startCartridge(rig, EmulatorOptions::Console::MegaDrive);
        if (QTest::currentTestFailed())
            return;
        const QString out = rig.path(QString(251, 'b') + ".rom");
        TabGui page;
        QVERIFY(page.settingsPanel()->reportCheckBox()->isChecked());
        const Operation dump = runDump(page, out, kSize);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(fileBytes(out) == rig.imageBytes(kSize));
        QVERIFY2(!dump.lines.filter(QRegularExpression("^The report could not be saved: .+")).isEmpty(),
                 qPrintable(dump.lines.join('|')));
        QVERIFY(dump.lines.contains(">Success!"));
        QVERIFY(page.verdictBadge()->reportLink()->isHidden());
    }
};

QTEST_MAIN(ReportWindowTests)
#include "test_report_window.moc"
