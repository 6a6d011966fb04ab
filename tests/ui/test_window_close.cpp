// Closing the window while an operation runs, against the emulated dumper:
// every way of closing asks first (No by default); No lets the operation go
// on, Yes cancels it through the session and the window closes once it has
// ended. An idle window closes without a question.
#include <QApplication>
#include <QWindow>

#include "TestConsoles.h"
#include "DumperRig.h"
#include "QuestionDriver.h"
#include "app/TabDialog.h"
#include "core/ClientSettings.h"

namespace {
constexpr auto kMd = EmulatorOptions::Console::MegaDrive;
constexpr int kSize = 1048576;
const QString kQuestion = QStringLiteral("An operation is running. Cancel it and close?");

enum class Closing { Escape, CloseCall, WindowSystem };

// Closes the window as a user or the program does.
void closeWindow(TabDialog &window, Closing how)
{
    switch (how) {
    case Closing::Escape: {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &window ? focus : &window, Qt::Key_Escape);
        break;
    }
    case Closing::CloseCall:
        window.close();
        break;
    case Closing::WindowSystem:
        // The close button and Alt+F4 reach the window as the window
        // system's close request.
        window.windowHandle()->close();
        break;
    }
}

// A 1 MiB Mega Drive cartridge read at 1 MB/s, and a file that a cancelled
// dump must leave as it was ("earlier").
bool startSlowDumper(DumperRig &rig, QString &out, int64_t rate = 1000000)
{
    EmulatorOptions options = emulatorOptions(kMd, "HARIX");
    options.bytesPerSecond = rate;
    std::string error;
    if (!rig.start(testCartridge(kMd, kSize), options, &error)) {
        qWarning("%s", error.c_str());
        return false;
    }
    out = rig.path("keep.md");
    return writeBytes(out, "earlier");
}

// The window, shown and active, with its Dump tab idle.
bool showWindow(TabDialog &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) && waitIdle(*window.dumpTab());
}

// Presses "Dump" into `out`; true once the first chunks are in.
bool startDump(TabGui &page, const QString &out)
{
    page.settingsPanel()->selectRomSize(kSize);
    TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    QSignalSpy progress(page.session(), &DumpSession::progress);
    page.button(1)->click();
    return QTest::qWaitFor([&progress] { return progress.count() >= 3; }, 20000);
}

// What the log and the session were when the window went: the window closes
// once the operation has ended, after its own closing lines.
struct AtClose {
    bool closed = false;
    bool running = false;
    QStringList lines;
};

void recordClose(TabDialog &window, AtClose &at)
{
    QObject::connect(&window, &QDialog::rejected, &window, [&window, &at] {
        at.closed = true;
        at.running = window.dumpTab()->session()->isRunning();
        at.lines = logLines(*window.dumpTab());
    });
}
}   // namespace

Q_DECLARE_METATYPE(Closing)

class WindowCloseTests : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        openClientSettings()->clear();
        useOnlyTheGivenDrive();
    }
    void cleanup()
    {
        TabGui::setCloseDialog({});
        resetDriveQueries();
        WorkerThread::setStallTimeout(10000);
        QCOMPARE(WorkerThread::releaseKeptWorkers(20000), 0);
    }

    void closingDuringADump_data()
    {
        QTest::addColumn<Closing>("how");
        // "yes", "no": the test's answer; "Enter", "Escape": the real box's.
        QTest::addColumn<QString>("answer");
        QTest::newRow("Escape, no") << Closing::Escape << "no";
        QTest::newRow("close(), no") << Closing::CloseCall << "no";
        QTest::newRow("close button, no") << Closing::WindowSystem << "no";
        QTest::newRow("Escape, the real question, Enter") << Closing::Escape << "Enter";
        QTest::newRow("close button, the real question, Escape") << Closing::WindowSystem << "Escape";
        QTest::newRow("Escape, yes") << Closing::Escape << "yes";
        QTest::newRow("close(), yes") << Closing::CloseCall << "yes";
        QTest::newRow("close button, yes") << Closing::WindowSystem << "yes";
    }

    // No: the dump goes on and saves its file, the window stays. Yes: the
    // dump is cancelled as Cancel does (nothing saved, the earlier file as
    // it was), and the window closes once it has ended.
    void closingDuringADump()
    {
        QFETCH(Closing, how);
        QFETCH(QString, answer);
        REQUIRE_FUSE();
        DumperRig rig;
        QString out;
        QVERIFY(startSlowDumper(rig, out));
        TabDialog window;
        QVERIFY(showWindow(window));
        TabGui &page = *window.dumpTab();
        AtClose at;
        recordClose(window, at);
        QStringList asked;
        const bool seam = answer == "yes" || answer == "no";
        if (seam) {
            TabGui::setCloseDialog([&asked, answer](QWidget *, const QString &question) {
                asked << question;
                return answer == "yes";
            });
        }
        std::unique_ptr<QuestionDriver> driver;
        OperationRecorder recorder(page);
        QVERIFY(startDump(page, out));

        if (!seam)
            driver = std::make_unique<QuestionDriver>(answer == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
        closeWindow(window, how);
        if (driver) {
            asked << driver->asked;
            QVERIFY(driver->defaultIsNo);
        }
        QCOMPARE(asked, QStringList{kQuestion});
        // The dump has not ended yet: the window is there either way.
        QVERIFY(window.isVisible());
        QVERIFY(!at.closed);

        if (answer != "yes") {
            QVERIFY(waitIdle(page));
            const Operation dump = recorder.result();
            QCOMPARE(dump.statuses, QList<int>{1});
            QCOMPARE(fileBytes(out), rig.imageBytes(kSize));
            QVERIFY(window.isVisible());
            QVERIFY(!at.closed);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(at.closed, 20000);
        QVERIFY(!window.isVisible());
        QVERIFY(!at.running);
        QVERIFY2(at.lines.contains(QStringLiteral("Dump cancelled.")), qPrintable(at.lines.join('|')));
        QVERIFY2(at.lines.contains(QStringLiteral(">Operation failure.")), qPrintable(at.lines.join('|')));
        checkFailedDump(recorder.result());
        checkFileUntouched(out, "earlier");
        QCOMPARE(asked.size(), 1);
    }

    // A dump that stops answering after the Yes is given up once the dumper
    // counts as not answering, and the window closes all the same.
    void closingWhileTheDumperStopsAnswering()
    {
        REQUIRE_FUSE();
        WorkerThread::setStallTimeout(2000);
        DumperRig rig;
        QString out;
        QVERIFY(startSlowDumper(rig, out));
        TabDialog window;
        QVERIFY(showWindow(window));
        TabGui &page = *window.dumpTab();
        AtClose at;
        recordClose(window, at);
        TabGui::setCloseDialog([](QWidget *, const QString &) { return true; });
        QVERIFY(startDump(page, out));
        rig.emulator.suspend();
        // In a read that the stopped dumper will not answer.
        WorkerThread *dump = page.worker(mdConsole(), true);
        QTRY_VERIFY_WITH_TIMEOUT(dump->deviceCallMilliseconds() >= 20, 20000);
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(at.closed, 20000);
        QVERIFY2(at.lines.contains(QStringLiteral("Nothing was saved to ") + out), qPrintable(at.lines.join('|')));
        QVERIFY(at.lines.contains(QStringLiteral(">Operation failure.")));
        rig.emulator.resume();
        checkFileUntouched(out, "earlier");
    }

    void idleWindowClosesWithoutAQuestion_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::newRow("Escape") << Closing::Escape;
        QTest::newRow("close()") << Closing::CloseCall;
        QTest::newRow("close button") << Closing::WindowSystem;
    }

    void idleWindowClosesWithoutAQuestion()
    {
        QFETCH(Closing, how);
        int asked = 0;
        TabGui::setCloseDialog([&asked](QWidget *, const QString &) {
            ++asked;
            return false;
        });
        TabDialog window;
        QVERIFY(showWindow(window));
        closeWindow(window, how);
        QVERIFY(!window.isVisible());
        QCOMPARE(asked, 0);
    }
};

QTEST_MAIN(WindowCloseTests)
#include "test_window_close.moc"
