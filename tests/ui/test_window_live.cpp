// The window against the emulated dumper, as a user meets it: the speed of
// a dump and its time left, the dumper status while idle, and a dump driven
// by keys alone.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include "DumperRig.h"
#include "app/TabDialog.h"
#include "core/ClientSettings.h"
#include "device/DeviceLock.h"

namespace {
const auto kMd = EmulatorOptions::Console::MegaDrive;
const auto kSms = EmulatorOptions::Console::MasterSystem;
const QString kAttached = QStringLiteral("Dumper attached: HARIX, firmware HX-FW 2.10");
const QString kNoDumper = QStringLiteral("No dumper found");
// A look every two seconds: a change shows within that and the look's own time.
constexpr int kStatusWaitMs = DumperWatch::kDefaultIntervalMs + 2000;

// Types `key` into whatever has the keyboard focus, as a user does.
void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}
}   // namespace

class WindowLiveTests : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        openClientSettings()->clear();
        useOnlyTheGivenDrive();
    }
    void cleanup() { resetDriveQueries(); }

    // Against a dumper throttled to 256 KiB/s: nothing in the first second,
    // then the throttle's speed within 10%, a time left that matches, and
    // nothing once the dump is over.
    void speedAndTimeLeftFollowTheDumper()
    {
        REQUIRE_FUSE();
        constexpr int kRate = 256 * 1024;
        constexpr int kSize = 1024 * 1024;
        DumperRig rig;
        std::string error;
        EmulatorOptions o = emulatorOptions(kMd, "HARIX");
        o.bytesPerSecond = kRate;
        QVERIFY2(rig.start(testCartridge(kMd, kSize), o, &error), error.c_str());
        TabGui page;
        QVERIFY(page.speedLabel()->isHidden());

        struct Shown {
            qint64 ms;
            QString text;
        };
        QList<Shown> shown;
        QElapsedTimer clock;
        QTimer sampler;
        sampler.setInterval(50);
        // Each text once, stamped when it first showed.
        connect(&sampler, &QTimer::timeout, this, [&] {
            const QString text = page.speedLabel()->text();
            if (!page.speedLabel()->isHidden() && !text.isEmpty() && (shown.isEmpty() || shown.last().text != text))
                shown.append({clock.elapsed(), text});
        });
        clock.start();
        sampler.start();
        const Operation dump = runDump(page, rig.path("speed.md"), kSize);
        const qint64 endMs = clock.elapsed();
        sampler.stop();

        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(page.speedLabel()->isHidden());
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().ms >= 950, qPrintable(QString::number(shown.first().ms)));
        const QRegularExpression form(QStringLiteral("^(\\d+) KiB/s, (\\d+):(\\d\\d) left$"));
        int checked = 0;
        for (const Shown &s : shown) {
            const auto match = form.match(s.text);
            QVERIFY2(match.hasMatch(), qPrintable(s.text));
            if (s.ms < 2000)
                continue;   // warming up
            const double kib = match.captured(1).toDouble();
            QVERIFY2(qAbs(kib - kRate / 1024) <= 0.1 * kRate / 1024, qPrintable(s.text));
            const double left = match.captured(2).toInt() * 60 + match.captured(3).toInt();
            const double actual = double(endMs - s.ms) / 1000;
            // Whole seconds, and progress that reports each chunk by its start offset.
            QVERIFY2(qAbs(left - actual) <= 1.5 + 0.1 * actual,
                     qPrintable(s.text + QStringLiteral(" with %1 s to go").arg(actual)));
            ++checked;
        }
        QVERIFY2(checked >= 2, qPrintable(QString::number(checked)));
    }

    // Plugging the dumper in and out shows while the window is idle; a
    // dumper that another program holds is shown as such and not read.
    void statusFollowsTheDumper()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        const QString drive = rig.path(QStringLiteral("drive"));
        QVERIFY(QDir().mkpath(drive));
        setFixedDrive(drive.toStdString());
        TabGui page;
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kNoDumper, kStatusWaitMs);

        EmulatorOptions o = emulatorOptions(kMd, "HARIX");
        o.mountPoint = drive.toStdString();
        std::string error;
        QVERIFY2(rig.start(testCartridge(kMd, 131072), o, &error), error.c_str());
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kAttached, kStatusWaitMs);
        {
            const DeviceLock other(drive.toStdString());
            QVERIFY(other.held());
            QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(),
                                      QStringLiteral("Dumper in use by another program: HARIX"), kStatusWaitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kAttached, kStatusWaitMs);
        QVERIFY2(rig.emulator.commands().empty(), "a look never sends a command");

        rig.emulator.stop();
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kNoDumper, kStatusWaitMs);
    }

    // Console, Info and Dump by keys alone: Tab to the selector, Space to
    // choose, and the keys of the two operations.
    void keysAloneDumpACartridge()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kSms, 32768), emulatorOptions(kSms, "HARIX"), &error), error.c_str());
        TabDialog w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TabGui *page = w.dumpTab();

        w.consoleButton(0)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.consoleButton(0)));
        type(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.consoleButton(1)));
        type(Qt::Key_Space);
        QCOMPARE(page->consoleType(), CONSOLE_SMS);
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));

        // A key press clicks its button the way a mouse does, a moment later.
        QSignalSpy infoStarted(page->worker(CONSOLE_SMS, false), &QThread::started);
        type(Qt::Key_I, Qt::ControlModifier);
        QVERIFY(infoStarted.wait(5000) || infoStarted.count() == 1);
        QVERIFY(waitIdle(*page));
        QCOMPARE(page->settingsPanel()->romSize(), 32768);

        const QString out = rig.path(QStringLiteral("keys.sms"));
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        QSignalSpy dumpStarted(page->worker(CONSOLE_SMS, true), &QThread::started);
        type(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(dumpStarted.wait(5000) || dumpStarted.count() == 1);
        QVERIFY(waitIdle(*page));
        QCOMPARE(fileBytes(out), rig.imageBytes(32768));
        QCOMPARE(logLines(*page).filter(QStringLiteral(">Success!")).size(), 1);
    }
};

QTEST_MAIN(WindowLiveTests)
#include "test_window_live.moc"
