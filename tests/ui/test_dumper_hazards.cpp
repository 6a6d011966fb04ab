// A hostile world on the real Dump tab, through the emulated dumper: a dumper
// that stops answering, one that another program holds, one swapped for
// another mid-dump, a console switch while "Info" runs, and ROM buffers of
// which the reads must fill every byte.
#include <QComboBox>
#include <QProcess>
#include <QtTest>

#include "DumperRig.h"
#include "TestConsoles.h"
#include "core/ConsoleProfile.h"
#include "device/DeviceLock.h"
#include "emulator/SyntheticCartridge.h"

namespace {
constexpr int kStallTimeoutMs = 300;

EmulatorOptions options(EmulatorOptions::Console console, int64_t rate = 0)
{
    EmulatorOptions o = emulatorOptions(console, "HARIX");
    o.bytesPerSecond = rate;
    return o;
}

constexpr auto kMd = EmulatorOptions::Console::MegaDrive;
constexpr auto kSms = EmulatorOptions::Console::MasterSystem;

// A 1 MiB Mega Drive cartridge read at about USB speed, and a file that a
// failed or cancelled dump must leave as it was ("earlier").
bool startSlowDumperAndKeptFile(DumperRig &rig, QString &out)
{
    std::string error;
    if (!rig.start(testCartridge(kMd, 1048576), options(kMd, 1000000), &error)) {
        qWarning("%s", error.c_str());
        return false;
    }
    out = rig.path("keep.md");
    return writeBytes(out, "earlier");
}

bool waitForLine(const TabGui &page, const QString &line, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (logLines(page).contains(line))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

bool waitForProgress(const OperationRecorder &recorder, int reports)
{
    QElapsedTimer t;
    t.start();
    while (const_cast<OperationRecorder &>(recorder).result().progress.size() < reports && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t.elapsed() < 20000;
}

// Presses "Dump" for a 1 MiB ROM into `out`; true once the first chunks are in.
bool startDump(TabGui &page, OperationRecorder &recorder, const QString &out)
{
    page.settingsPanel()->selectRomSize(1048576);
    TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    page.button(1)->click();
    return waitForProgress(recorder, 3);
}

// Asks the page's session for a dump of a size the panel may not offer,
// and waits for its end.
Operation runSessionDump(TabGui &page, const ConsoleProfile &console, const QString &path, int size)
{
    OperationRecorder recorder(page);
    DumpSession::Request request;
    request.operation = DumpSession::Operation::Dump;
    request.console = &console;
    request.file = path;
    request.romSize = size;
    request.replace = true;
    if (!page.session()->start(request))
        qWarning("the session refused the dump");
    if (!waitIdle(page))
        qWarning("the dump did not end");
    return recorder.result();
}

bool operationButtonsEnabled(const TabGui &page)
{
    for (int i = 0; i < 5; ++i)
        if (!page.button(i)->isEnabled())
            return false;
    return true;
}
}   // namespace

class DumperHazardTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        useOnlyTheGivenDrive();
        WorkerThread::setStallTimeout(kStallTimeoutMs);
    }
    void cleanup()
    {
        resetDriveQueries();
        DumpWorker::setBufferPoison(-1);
        QCOMPARE(WorkerThread::releaseKeptWorkers(20000), 0);
    }

    // Cancel gives a stalled dump up at once; nothing is saved, no new
    // operation starts until the dumper answers, and nothing the run says
    // after that reaches the log.
    void stalledDumpIsGivenUpOnCancel()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        QString out;
        QVERIFY(startSlowDumperAndKeptFile(rig, out));
        TabGui page;
        OperationRecorder recorder(page);
        QVERIFY(startDump(page, recorder, out));
        rig.emulator.suspend();
        QVERIFY(waitForLine(page, QStringLiteral("The dumper is not answering.")));
        QVERIFY(page.cancelButton()->isEnabled());

        page.cancelButton()->click();
        QStringList lines = recorder.result().lines;
        QCOMPARE(lines.mid(lines.indexOf("Dump cancelled."), 3),
                 QStringList({"Dump cancelled.", "Nothing was saved to " + out, ">Operation failure."}));
        QVERIFY(lines.contains("No new operation can start until the dumper answers."));
        QVERIFY(!page.button(1)->isEnabled());
        QVERIFY(!page.cancelButton()->isEnabled());
        checkFileUntouched(out, "earlier");

        rig.emulator.resume();
        QVERIFY(waitForLine(page, QStringLiteral("The dumper answered again.")));
        QTRY_VERIFY(operationButtonsEnabled(page));
        lines = recorder.result().lines;
        QCOMPARE(lines.count("Dump cancelled."), 1);
        QCOMPARE(lines.count(">Operation failure."), 1);
        QVERIFY(lines.filter("Save file").isEmpty());
        checkFileUntouched(out, "earlier");

        // The dumper is free again for the next dump.
        const Operation next = runDump(page, rig.path("next.md"), 131072);
        QCOMPARE(next.statuses, QList<int>{1});
    }

    void stalledInfoIsGivenUpOnCancel_data()
    {
        QTest::addColumn<bool>("afterPaging");
        QTest::newRow("before any command") << false;
        QTest::newRow("reading after its paging commands") << true;
    }

    void stalledInfoIsGivenUpOnCancel()
    {
        QFETCH(bool, afterPaging);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        // At 4000 bytes/s Info's read of the first 8 KiB takes seconds.
        QVERIFY2(rig.start(testCartridge(kSms, 131072), options(kSms, afterPaging ? 4000 : 0), &error), error.c_str());
        TabGui page;
        page.select_console(&smsConsole());
        OperationRecorder recorder(page);
        if (!afterPaging)
            rig.emulator.suspend();
        page.button(0)->click();
        if (afterPaging) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.emulator.commands().size(), size_t(4), 20000);
            rig.emulator.suspend();
            // At that rate the look at the cartridge's mapper, before the
            // paging, is slow enough to be told as well: the call that
            // counts is the one the suspended dumper holds.
            WorkerThread *info = page.session()->worker(smsConsole(), DumpSession::Operation::Info);
            QTRY_VERIFY_WITH_TIMEOUT(info->isStalled(), 20000);
        }
        QVERIFY(waitForLine(page, QStringLiteral("The dumper is not answering.")));
        page.cancelButton()->click();
        QVERIFY(logLines(page).contains("Info cancelled."));
        QVERIFY(!page.button(0)->isEnabled());

        rig.emulator.resume();
        QVERIFY(waitForLine(page, QStringLiteral("The dumper answered again.")));
        QTRY_VERIFY(operationButtonsEnabled(page));
        // Nothing the given-up run found afterwards reaches the log.
        const QStringList lines = recorder.result().lines;
        QVERIFY2(lines.filter("Find game").isEmpty() && lines.filter("Can not auto detect").isEmpty() &&
                     lines.filter("Cartridge header").isEmpty(),
                 qPrintable(lines.join('|')));
        // Given up before it paged anything, or after its four paging sectors.
        QCOMPARE(rig.emulator.commands().size(), size_t(afterPaging ? 4 : 0));
        if (!afterPaging)
            QVERIFY(recorder.result().lines.filter("Device information").isEmpty());
    }

    // Closing the window does not wait for a read that never returns.
    void closingWhileTheDumperIsStuck()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        QString out;
        QVERIFY(startSlowDumperAndKeptFile(rig, out));
        auto page = std::make_unique<TabGui>();
        OperationRecorder recorder(*page);
        QVERIFY(startDump(*page, recorder, out));
        rig.emulator.suspend();
        QVERIFY(waitForLine(*page, QStringLiteral("The dumper is not answering.")));

        QElapsedTimer closing;
        closing.start();
        page.reset();
        // A guard against waiting for the stuck read, which would only end below.
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));

        rig.emulator.resume();
        QCOMPARE(WorkerThread::releaseKeptWorkers(20000), 0);
        checkFileUntouched(out, "earlier");
    }

    // The whole program, closed by its window while a read hangs, ends
    // without waiting for the stuck read; the file to be written is left as it was. The thread
    // stuck in the read is the kernel's to release: once the dumper has taken
    // the request, not even a kill ends that wait. So "ended" means the
    // program has made its exit: its main thread is gone (a zombie while the
    // stuck thread waits), and the process is reaped once the read returns.
    void closingTheWindowEndsTheProgram()
    {
#if defined(__SANITIZE_THREAD__)
        // The window's threads are Qt's own here (see scripts/tsan.sh), and
        // ThreadSanitizer's work at exit is no part of the program's time.
        QSKIP("timed against the program, not ThreadSanitizer's exit");
#endif
        REQUIRE_FUSE();
        DumperRig rig;
        QString out;
        QVERIFY(startSlowDumperAndKeptFile(rig, out));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HARIX_PROBE_FILE"), out);
        // LeakSanitizer's exit check would stop every thread, the stuck one
        // included, and wait for it: a sanitizer's delay, not the program's.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(STUCK_CLOSE_PROBE),
                      {QStringLiteral("--drive"), QString::fromStdString(rig.emulator.mountPoint())});
        const auto waitForWord = [&program](const QByteArray &word) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 30000) {
                if (program.canReadLine())
                    return program.readLine().trimmed() == word;
                program.waitForReadyRead(100);
            }
            return false;
        };
        const auto mainThreadEnded = [&program] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(program.processId()));
            if (program.state() == QProcess::NotRunning || !stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray fields = stat.readAll();
            return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
        };
        QVERIFY(waitForWord("reading"));
        rig.emulator.suspend();
        QVERIFY(waitForWord("closing"));
        QElapsedTimer closing;
        closing.start();
        while (!mainThreadEnded() && closing.elapsed() < 10000)
            QThread::msleep(5);
        const qint64 took = closing.elapsed();
        rig.emulator.resume();
        // The stuck read never returns while the dumper is stopped: a program
        // that waited for it would not end at all here. The bound leaves room
        // for the half second of grace a running dump gets and a loaded machine.
        QVERIFY2(took < 4000, qPrintable(QStringLiteral("the program took %1 ms to end").arg(took)));
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        checkFileUntouched(out, "earlier");
    }

    void dumperInUse_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<bool>("dump");
        QTest::newRow("MD Info") << false << false;
        QTest::newRow("MD Dump") << false << true;
        QTest::newRow("SMS Info") << true << false;
        QTest::newRow("SMS Dump") << true << true;
    }

    // Another program holds the dumper: nothing is read, paged or saved.
    void dumperInUse()
    {
        QFETCH(bool, sms);
        QFETCH(bool, dump);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        const auto console = sms ? kSms : kMd;
        QVERIFY2(rig.start(testCartridge(console, 131072), options(console), &error), error.c_str());
        TabGui page;
        if (sms)
            page.select_console(&smsConsole());
        const QString out = rig.path("keep.rom");
        QVERIFY(writeBytes(out, "earlier"));
        {
            DeviceLock other(rig.emulator.mountPoint());
            QVERIFY(other.held());
            const Operation op = dump ? runDump(page, out, 131072) : runInfo(page);
            const QStringList expected = dump ? QStringList({"Reading data from ROM to file:", out,
                                                             "The dumper is in use by another program.",
                                                             ">Operation failure."})
                                              : QStringList({"The dumper is in use by another program."});
            QCOMPARE(op.lines.mid(0, expected.size()).join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
            QCOMPARE(op.statuses, dump ? QList<int>{0} : QList<int>{});
            QVERIFY(rig.emulator.commands().empty());
            checkFileUntouched(out, "earlier");
        }
        // Once the other program lets go, the same press works.
        const Operation op = dump ? runDump(page, out, 131072) : runInfo(page);
        QVERIFY(!op.lines.contains("The dumper is in use by another program."));
        if (dump)
            QCOMPARE(op.statuses, QList<int>{1});
    }

    // Another dumper mounted at the same place while the dump runs.
    void swappedMidDump()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kMd, 1048576), options(kMd, 500000), &error), error.c_str());
        const QString out = rig.path("keep.md");
        QVERIFY(writeBytes(out, "earlier"));
        TabGui page;
        OperationRecorder recorder(page);
        QVERIFY(startDump(page, recorder, out));

        const QString otherImage = rig.path("other.bin");
        QVERIFY(writeImageFile(otherImage.toStdString(), makeMegaDriveImage(1048576, 99)));
        EmulatorOptions swapped = options(kMd);
        swapped.imagePath = otherImage.toStdString();
        swapped.mountPoint = rig.emulator.mountPoint();
        EmulatorMount other;
        QVERIFY2(other.start(swapped, &error), error.c_str());
        QVERIFY(waitIdle(page));

        const Operation dump = recorder.result();
        checkFailedDump(dump);
        QVERIFY2(dump.lines.contains("The cartridge or the dumper changed during the dump."),
                 qPrintable(dump.lines.join('|')));
        checkFileUntouched(out, "earlier");
    }

    void firstBlockReadingDifferentlyAtTheEnd_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("rereadNumber");   // the DUMP.ROM read that takes the first block again
        QTest::addColumn<bool>("swapped");       // that read differs in every byte, not in one
        // The look at what mapper the cartridge asks for, then two whole
        // reads: nothing known vouches for the first.
        QTest::newRow("MD, two chunks, a worn contact") << false << 262144 << 6 << false;
        QTest::newRow("SMS, four banks, a worn contact") << true << 65536 << 10 << false;
        QTest::newRow("MD, two chunks, another cartridge") << false << 262144 << 6 << true;
        QTest::newRow("SMS, four banks, another cartridge") << true << 65536 << 10 << true;
    }

    // The same dumper, and the first block reads differently at the end of
    // the dump than at the start. In one byte: a worn contact, and the block
    // is read again and settled by majority, and the dump is saved byte for
    // byte. In most bytes: another cartridge, and nothing is saved.
    void firstBlockReadingDifferentlyAtTheEnd()
    {
        QFETCH(bool, sms);
        QFETCH(int, size);
        QFETCH(int, rereadNumber);
        QFETCH(bool, swapped);
        REQUIRE_FUSE();
        const auto console = sms ? kSms : kMd;
        EmulatorOptions o = options(console);
        (swapped ? o.scrambleOnRead : o.flipOnRead) = rereadNumber;
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(console, size_t(size)), o, &error), error.c_str());
        const QString out = rig.path("keep.rom");
        QVERIFY(writeBytes(out, "earlier"));
        TabGui page;
        if (sms)
            page.select_console(&smsConsole());
        const Operation dump = runDump(page, out, size);
        const QString log = dump.lines.join('|');
        QCOMPARE(dump.lines.contains("The cartridge or the dumper changed during the dump."), swapped);
        if (swapped) {
            checkFailedDump(dump);
            checkFileUntouched(out, "earlier");
            return;
        }
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY2(dump.lines.contains("Settled by majority: 1 bytes."), qPrintable(log));
        QVERIFY(fileBytes(out) == rig.imageBytes(size_t(size)));
    }

    // A result of Info for one console never picks a size on the other's list.
    void consoleSwitchWhileInfoRuns()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        // 8 KiB at 4000 bytes/s: Info takes about two seconds.
        QVERIFY2(rig.start(testCartridge(kMd, 1048576, 0x75BDD5A7), options(kMd, 4000), &error), error.c_str());
        TabGui page;
        OperationRecorder recorder(page);
        page.button(0)->click();
        page.select_console(&smsConsole());
        QVERIFY(waitIdle(page));
        QVERIFY(recorder.result().lines.contains("Size: 1024KB"));
        QCOMPARE(page.settingsPanel()->romSize(), 262144);
        QCOMPARE(page.settingsPanel()->romSizeList()->currentText(), QStringLiteral("256 Kbytes"));
    }

    // Every byte below the ROM size comes from the cartridge, whatever the
    // size: a buffer filled with a poison byte first never shows it.
    void everyByteOfTheBufferIsRead_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("size");
        for (int size : {1, 1000, 131072 + 1024 + 7, 5242880})
            QTest::newRow(qPrintable(QStringLiteral("MD %1").arg(size))) << false << size;
        for (int size : {1, 8192, 24576 + 3, 49152, 1048576})
            QTest::newRow(qPrintable(QStringLiteral("SMS %1").arg(size))) << true << size;
    }

    void everyByteOfTheBufferIsRead()
    {
        QFETCH(bool, sms);
        QFETCH(int, size);
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        const size_t bank = sms ? 16384 : 131072;
        const size_t imageSize = (size_t(size) + bank - 1) / bank * bank;
        const auto console = sms ? kSms : kMd;
        QVERIFY2(rig.start(testCartridge(console, imageSize), options(console), &error), error.c_str());
        DumpWorker::setBufferPoison(0xA5);
        TabGui page;
        const QString out = rig.path("dump.rom");
        const Operation dump = runSessionDump(page, sms ? smsConsole() : mdConsole(), out, size);
        QCOMPARE(dump.statuses, QList<int>{1});
        QVERIFY(fileBytes(out) == rig.imageBytes(size_t(size)));
    }
};

QTEST_MAIN(DumperHazardTests)
#include "test_dumper_hazards.moc"
