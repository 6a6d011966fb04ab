// The window program on Windows, from end to end: the real main window and
// its Dump tab against the emulated dumper, which .ci/windows.sh mounts on
// the Linux side and maps to removable drive letters of the Wine prefix
// (the Linux window tests mount it in-process through FUSE, which a Windows
// program cannot). The script names the drives and the cartridge images:
//   HARIX_WINE_MD_DRIVE, HARIX_WINE_MD_IMAGE    1 MiB Mega Drive cartridge the game table knows
//   HARIX_WINE_SMS_DRIVE, HARIX_WINE_SMS_IMAGE  256 KiB Master System cartridge the table knows
//   HARIX_WINE_SLOW_DRIVE                       the Mega Drive image again, read at 200 kB/s
// The first removable drive in scan order is the Mega Drive one.
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "DumpChecks.h"
#include "FileBytes.h"
#include "LogLines.h"
#include "PageDriver.h"
#include "app/TabDialog.h"
#include "TestConsoles.h"
#include "core/DumpSession.h"
#include "core/WorkerThread.h"
#include "device/DeviceLink.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

namespace {
QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}
}   // namespace

class WindowOnWindowsTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (const char *name : {"HARIX_WINE_MD_DRIVE", "HARIX_WINE_MD_IMAGE", "HARIX_WINE_SMS_DRIVE",
                                 "HARIX_WINE_SMS_IMAGE", "HARIX_WINE_SLOW_DRIVE"})
            QVERIFY2(!environment(name).isEmpty(), qPrintable(QStringLiteral("%1 is not set: run .ci/windows.sh").arg(name)));
        QVERIFY(dir_.isValid());
    }

    void cleanup()
    {
        TabGui::setCloseDialog({});
        setFixedDrive(std::string());
        CurrentDevice.driveLetter.clear();
    }

    // Without --drive the window finds the dumper among the removable
    // drives, as a user's would.
    void infoFindsTheDumperOnARemovableDrive()
    {
        TabDialog window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Harix Dumper client build - ")));
        window.consoleButton(0)->click();
        const Operation info = runInfo(*window.dumpTab());
        QVERIFY2(info.lines.contains(QStringLiteral("Title: Gunstar Heroes (USA)")), qPrintable(info.lines.join('|')));
        QCOMPARE(QString::fromStdString(CurrentDevice.driveLetter), environment("HARIX_WINE_MD_DRIVE"));
    }

    // Info identifies the cartridge and preselects its size; Dump saves the
    // ROM byte for byte, with its CRC-32.
    void infoThenDump_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("identified");
        QTest::addColumn<QString>("size");
        QTest::newRow("MD") << 0 << "MD"
                            << "Title: Gunstar Heroes (USA)"
                            << "1024 Kbytes";
        QTest::newRow("SMS") << 1 << "SMS"
                             << "Find game: 20 em 1 (Brazil)"
                             << "256 Kbytes";
    }

    void infoThenDump()
    {
        QFETCH(int, row);
        QFETCH(QString, console);
        QFETCH(QString, identified);
        QFETCH(QString, size);
        setFixedDrive(environment(qPrintable("HARIX_WINE_" + console + "_DRIVE")).toStdString());
        const QByteArray image = fileBytes(environment(qPrintable("HARIX_WINE_" + console + "_IMAGE")));
        QVERIFY(!image.isEmpty());
        TabDialog window;
        window.show();
        window.consoleButton(row)->click();
        TabGui &page = *window.dumpTab();
        QCOMPARE(page.selectedConsole(), row == 0 ? &mdConsole() : &smsConsole());
        const Operation info = runInfo(page);
        QVERIFY2(info.lines.contains(identified), qPrintable(info.lines.join('|')));
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), size);

        const QString out = dir_.filePath(QString::fromUtf8("ダンプ %1.rom").arg(console));
        const Operation dump = runDump(page, out);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY2(dump.lines.contains(QStringLiteral(">Success!")), qPrintable(dump.lines.join('|')));
        QVERIFY2(dump.lines.contains(crcLine(image)), qPrintable(dump.lines.join('|')));
        QVERIFY(fileBytes(out) == image);
    }

    // The window and harix-dump.exe print the same lines for the same
    // cartridge.
    void sameLinesAsTheCommandLine()
    {
        const QString drive = environment("HARIX_WINE_SMS_DRIVE");
        setFixedDrive(drive.toStdString());
        TabDialog window;
        window.consoleButton(1)->click();
        const Operation info = runInfo(*window.dumpTab());
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" HARIX_DUMP_PROGRAM),
                      {"--drive", drive, "--console", "sms", "--no-saved-dats", "info"});
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        QCOMPARE(program.exitCode(), 0);
        // Its stdout is in text mode: each line ends in CR LF, as Windows has it.
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.endsWith(QStringLiteral("\r\n")), qPrintable(out));
        QStringList lines = QString(out).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
        lines.removeLast();   // after the last line break
        QVERIFY(!lines.isEmpty());
        QCOMPARE(info.lines, lines);
    }

    // Cancel stops the dump between chunks and leaves the earlier file as it was.
    void cancelKeepsTheEarlierFile()
    {
        setFixedDrive(environment("HARIX_WINE_SLOW_DRIVE").toStdString());
        TabDialog window;
        window.consoleButton(0)->click();
        const QString out = dir_.filePath(QStringLiteral("cancel/keep.md"));
        QVERIFY(QDir().mkpath(QFileInfo(out).path()));
        QVERIFY(writeBytes(out, "earlier"));
        const Operation dump = runDump(*window.dumpTab(), out, 1048576, 3);
        QVERIFY(dump.progress.size() >= 3);
        checkFailedDump(dump);
        QVERIFY2(dump.lines.contains(QStringLiteral("Dump cancelled.")), qPrintable(dump.lines.join('|')));
        checkFileUntouched(out, "earlier");
    }

    // Closing the window in the middle of a dump asks; a Yes cancels the
    // dump, and the window closes once it has ended: nothing saved.
    void closingTheWindowDuringADump()
    {
        setFixedDrive(environment("HARIX_WINE_SLOW_DRIVE").toStdString());
        TabDialog window;
        window.show();
        window.consoleButton(0)->click();
        TabGui *page = window.dumpTab();
        page->settingsPanel()->selectRomSize(1048576);
        const QString out = dir_.filePath(QStringLiteral("close/keep.md"));
        QVERIFY(QDir().mkpath(QFileInfo(out).path()));
        QVERIFY(writeBytes(out, "earlier"));
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        int asked = 0;
        TabGui::setCloseDialog([&asked](QWidget *, const QString &) {
            ++asked;
            return true;
        });
        QSignalSpy progress(page->session(), &DumpSession::progress);
        page->button(1)->click();
        QVERIFY(page->worker(mdConsole(), true)->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(progress.count() >= 3, 20000);
        QVERIFY(!window.close());
        QCOMPARE(asked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
        QVERIFY2(logLines(*page).contains(QStringLiteral("Dump cancelled.")), qPrintable(logLines(*page).join('|')));
        checkFileUntouched(out, "earlier");
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(WindowOnWindowsTests)
#include "test_window_on_windows.moc"
