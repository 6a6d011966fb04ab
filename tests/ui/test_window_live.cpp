// The Dump tab against the emulated dumper, as a user meets it: the speed
// of a dump and its time left, and the dumper status while idle.
#include <QLabel>
#include <QRegularExpression>

#include "DumperRig.h"
#include "core/ClientSettings.h"
#include "device/DeviceLock.h"

namespace {
const auto kMd = EmulatorOptions::Console::MegaDrive;
const QString kAttached = QStringLiteral("Dumper attached: HARIX, firmware HX-FW 2.10");
const QString kNoDumper = QStringLiteral("No dumper found");
// A look every two seconds: a change shows within that and the look's own time.
constexpr int kStatusWaitMs = DumperWatch::kDefaultIntervalMs + 2000;
}   // namespace

class WindowLiveTests : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        openClientSettings()->clear();
        useOnlyTheGivenDrive();
    }
    void cleanup()
    {
        resetDriveQueries();
        WorkerThread::setStallTimeout(10000);
    }

    // Against a dumper throttled to 256 KiB/s: nothing in the first second,
    // then the speed and the time left in their form, never faster than the
    // throttle allows, and nothing once the dump is over. How exact the rate
    // is belongs to the rate's own tests: a loaded machine only slows this.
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
            QVERIFY2(kib > 0 && kib <= 1.1 * kRate / 1024, qPrintable(s.text));
            // The time left is what the reads still planned take at that speed:
            // at most two whole reads of the ROM (the second one compares).
            const double left = match.captured(2).toInt() * 60 + match.captured(3).toInt();
            QVERIFY2(left <= 2 * kSize / 1024 / kib + 1, qPrintable(s.text));
            ++checked;
        }
        QVERIFY2(checked >= 1, qPrintable(QString::number(checked)));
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
        page.show();   // the status is looked at while it can be seen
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

    // A drive without a volume label (a FAT drive that no udev names, a
    // drive under Wine) is told without an empty name.
    void statusOfADumperWithoutALabel()
    {
        TabGui page;
        page.dumperWatch()->pause();
        emit page.dumperWatch()->seen(DumperWatch::Found, QString(), QStringLiteral("HX-FW 2.10"));
        QCOMPARE(page.dumperStatusLabel()->text(), QStringLiteral("Dumper attached, firmware HX-FW 2.10"));
        emit page.dumperWatch()->seen(DumperWatch::Found, QStringLiteral("HARIX"), QStringLiteral("HX-FW 2.10"));
        QCOMPARE(page.dumperStatusLabel()->text(), kAttached);
    }

    // A dumper that stops answering while the window is idle is told, and
    // so is its answering again; the window never waits on it.
    void statusTellsADumperThatStopsAnswering()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kMd, 131072), emulatorOptions(kMd, "HARIX"), &error), error.c_str());
        WorkerThread::setStallTimeout(1000);
        TabGui page;
        page.dumperWatch()->setInterval(250);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kAttached, kStatusWaitMs);
        rig.emulator.suspend();
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), QStringLiteral("The dumper is not answering."),
                                  kStatusWaitMs);
        rig.emulator.resume();
        QTRY_COMPARE_WITH_TIMEOUT(page.dumperStatusLabel()->text(), kAttached, kStatusWaitMs);
    }
};

QTEST_MAIN(WindowLiveTests)
#include "test_window_live.moc"
