// What a dump is, tested once against the dump session that both front ends
// drive, on both consoles: each table has a console column. The emulated
// dumper is mounted through FUSE; what the session reports is compared line
// by line with what the window and harix-dump show.
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <sys/mount.h>
#include <sys/stat.h>

#include "EmulatedDumper.h"
#include "ReportFile.h"
#include "emulator/SyntheticCartridge.h"
#include "consoles/Consoles.h"
#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "core/DumpSession.h"
#include "core/LearnedCartridges.h"
#include "device/DeviceLink.h"

namespace {
using Console = EmulatorOptions::Console;
using Operation = DumpSession::Operation;
using Outcome = DumpSession::Outcome;

const ConsoleProfile &profileOf(Console console)
{
    return *consoleProfileByKey(console == Console::MegaDrive ? "md" : "sms");
}

// The bytes one progress step covers: a Mega Drive chunk, a Master System bank.
int progressStep(Console console)
{
    return console == Console::MegaDrive ? 131072 : 16384;
}

// What one request made the session report.
struct Run {
    QStringList lines;   // a line break inside a log line starts a line, as both front ends show it
    QList<QPair<QString, QString>> savedLines;   // the lines that tell a saved file, with that file
    QList<QPair<int, int>> progress;
    QList<int> offeredSizes;
    QString verdictName;
    DumpSession::Result result;
    bool ended = false;
};

class Recorder : public QObject {
public:
    explicit Recorder(DumpSession &session)
    {
        connect(&session, &DumpSession::logLine, this, [this](const QString &text, const QString &savedFile) {
            if (!savedFile.isEmpty())
                run.savedLines.append({text, savedFile});
            QString lines = text;
            lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            run.lines += lines.split(QLatin1Char('\n'));
        });
        connect(&session, &DumpSession::progress, this, [this](int done, int total) { run.progress.append({done, total}); });
        connect(&session, &DumpSession::sizeOffered, this, [this](int, int size) { run.offeredSizes.append(size); });
        connect(&session, &DumpSession::verdict, this, [this](const QString &name) { run.verdictName = name; });
        connect(&session, &DumpSession::finished, this, [this](const DumpSession::Result &result) {
            run.result = result;
            run.ended = true;
        });
    }
    Run run;
};

// Starts `request` and waits for its result and for the session to be idle.
Run runRequest(DumpSession &session, const DumpSession::Request &request,
               const std::function<void(Recorder &)> &whileRunning = {})
{
    Recorder recorder(session);
    QSignalSpy idle(&session, &DumpSession::busyChanged);
    if (!session.start(request)) {
        qWarning("the session refused the request");
        return recorder.run;
    }
    if (whileRunning)
        whileRunning(recorder);
    QElapsedTimer clock;
    clock.start();
    while (session.isBusy() && clock.elapsed() < 120000)
        idle.wait(1000);
    return recorder.run;
}

DumpSession::Request dumpRequest(Console console, const QString &file, int size)
{
    DumpSession::Request request;
    request.operation = Operation::Dump;
    request.console = &profileOf(console);
    request.file = file;
    request.romSize = size;
    request.replace = true;
    return request;
}

DumpSession::Request infoRequest(Console console)
{
    DumpSession::Request request;
    request.operation = Operation::Info;
    request.console = &profileOf(console);
    return request;
}

// (cartridge address, value) of each paging command the dumper carried out.
QList<QPair<uint32_t, uint16_t>> busWrites(const EmulatorMount &emulator)
{
    QList<QPair<uint32_t, uint16_t>> writes;
    for (const RecordedCommand &c : emulator.commands()) {
        if (c.status == "ok" && c.word == 0x0613)
            writes.append({c.busAddress / 2, c.value});
    }
    return writes;
}

// The user's earlier file is as it was, with no temporary file beside it.
void checkFileUntouched(const QString &path, const QByteArray &previous)
{
    QCOMPARE(fileBytes(path), previous);
    const QStringList files = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.filter(QFileInfo(path).fileName()).size(), 1);
    QVERIFY2(files.filter(QStringLiteral(".part")).isEmpty(), qPrintable(files.join('|')));
}

QString listOf(const QByteArray &image, const QString &name)
{
    return QStringLiteral("<datafile><header><name>Test Dumps</name></header><game name=\"%1\">"
                          "<rom name=\"a.bin\" size=\"%2\" crc=\"%3\"/></game></datafile>")
        .arg(name)
        .arg(image.size())
        .arg(crcHex(image));
}
}   // namespace

Q_DECLARE_METATYPE(Console)
Q_DECLARE_METATYPE(DumpSession::Outcome)
Q_DECLARE_METATYPE(DumpWorker::ReadPolicy)

class DumpSessionTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerConsoles();
        // Settings and learned cartridges of this run only, never the user's.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    }

    void init()
    {
        openClientSettings()->clear();
        QFile::remove(learnedCartridgesPath());
        QDir(DumpSession::savesFolder()).removeRecursively();
        CurrentDevice.driveLetter.clear();
        // No real drive takes part: only the emulated one, given as with --drive.
        setDriveQueries({[] { return std::vector<std::string>{}; }, {}, {}});
    }

    void cleanup() { resetDriveQueries(); }

    // Every size comes out byte for byte, with the lines both front ends
    // show, progress per chunk or bank, and (Master System) each bank paged
    // in through 0xFFFF, bank 0 once more at the end to check the cartridge.
    void dumps_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::newRow("MD 128 KiB") << Console::MegaDrive << 131072;
        QTest::newRow("MD 5 MiB") << Console::MegaDrive << 5242880;
        for (int kb : {8, 32, 48, 64, 256, 432, 800, 1024})
            QTest::newRow(qPrintable(QStringLiteral("SMS %1 KiB").arg(kb))) << Console::MasterSystem << kb * 1024;
    }

    void dumps()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), emulatorOptions(console), &error), error.c_str());
        const QString out = dumper.path("dump.rom");
        QVERIFY(writeBytes(out, QByteArray(70000, 'x')));   // replaced, not kept in part
        DumpSession session;
        const Run run = runRequest(session, dumpRequest(console, out, size));
        QCOMPARE(run.result.outcome, Outcome::Done);
        const QByteArray saved = fileBytes(out);
        QCOMPARE(saved.size(), size);
        QVERIFY(saved == dumper.imageBytes(size_t(size)));

        QString checksum;
        QString verdict;
        if (console == Console::MegaDrive) {
            checksum = QStringLiteral("Header checksum: OK (0x%1)")
                           .arg(dumper.image[0x18E] << 8 | dumper.image[0x18F], 4, 16, QLatin1Char('0'));
            verdict = QStringLiteral("Not verified: no list of known dumps is loaded.");
        } else {
            // Cartridges of 32 KiB and more carry a header at 0x7FF0.
            checksum = size < 32768 ? QStringLiteral("Header checksum: no header")
                                    : QStringLiteral("Header checksum: OK (0x%1)")
                                          .arg(dumper.image[0x7FFA] | dumper.image[0x7FFB] << 8, 4, 16, QLatin1Char('0'));
            // The built-in table knows every row's whole image: consulted, no match.
            verdict = QStringLiteral("Not verified: no known dump has CRC-32 0x%1 and size %2.")
                          .arg(crcLine(saved).mid(12))
                          .arg(size);
        }
        QCOMPARE(run.lines, QStringList({"Reading data from ROM to file:", out, "Save file success." + out,
                                         crcLine(saved), checksum, verdict, ">Success!"}));
        // That line carries the saved file, for a front end to link.
        QCOMPARE(run.savedLines, (QList<QPair<QString, QString>>{{"Save file success." + out, out}}));
        // A Master System cartridge under 32 KiB has no header to vouch for
        // its first read: it is read twice.
        const int passes = console == Console::MasterSystem && size < 32768 ? 2 : 1;
        QList<QPair<int, int>> progress{{1, size}};
        const int step = progressStep(console);
        for (int pass = 0; pass < passes; ++pass) {
            for (int offset = 0; offset < size; offset += step)
                progress << qMakePair(offset, size);
        }
        progress << qMakePair(1, 1);
        QCOMPARE(run.progress, progress);
        QCOMPARE(run.result.reads, passes);
        if (console == Console::MasterSystem) {
            QList<QPair<uint32_t, uint16_t>> paging;
            for (int pass = 0; pass < passes; ++pass) {
                for (int bank = 0; bank * step < size; ++bank)
                    paging << qMakePair(0xFFFFu, uint16_t(bank));
            }
            paging << qMakePair(0xFFFFu, uint16_t(0));
            QCOMPARE(busWrites(dumper.emulator), paging);
        }
    }

    // Info leaves the cartridge paged, and the dumper keeps that state for
    // the next session, of this program or another: small ROMs come out whole
    // after it as well as on a dumper fresh from the box.
    void smallRoms_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("infoFirst");
        for (bool infoFirst : {false, true}) {
            const QString after = infoFirst ? QStringLiteral(" after Info") : QString();
            QTest::newRow(qPrintable("MD 128 KiB" + after)) << Console::MegaDrive << 131072 << infoFirst;
            for (int kb : {8, 16, 32, 48})
                QTest::newRow(qPrintable(QStringLiteral("SMS %1 KiB").arg(kb) + after))
                    << Console::MasterSystem << kb * 1024 << infoFirst;
        }
    }

    void smallRoms()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(bool, infoFirst);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), emulatorOptions(console), &error), error.c_str());
        if (infoFirst) {
            DumpSession earlier;
            QCOMPARE(runRequest(earlier, infoRequest(console)).result.outcome, Outcome::Done);
        }
        DumpSession session;   // a fresh session
        const QString out = dumper.path("small.rom");
        QCOMPARE(runRequest(session, dumpRequest(console, out, size)).result.outcome, Outcome::Done);
        QVERIFY(fileBytes(out) == dumper.imageBytes(size_t(size)));
    }

    // Every fault ends in a failed result, no success line, and the user's
    // existing file untouched.
    void faults_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");   // the log line that says why; %1: the file
        QTest::addColumn<Outcome>("outcome");
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD unplugged after the first chunk") << md << "unplug" << "Read error at ROM offset 0x20000."
                                                            << Outcome::Failed;
        QTest::newRow("MD read fails in the last chunk") << md << "last-chunk" << "Read error at ROM offset 0x60000."
                                                         << Outcome::Failed;
        // The disk fills while the file is written, after the check before reading.
        QTest::newRow("MD disk full") << md << "full" << "Save file error.%1" << Outcome::SaveFailed;
        QTest::newRow("MD cancelled") << md << "cancel" << "Dump cancelled." << Outcome::Cancelled;
        QTest::newRow("SMS unplugged between banks") << sms << "unplug" << "Read error at ROM offset 0xc000."
                                                     << Outcome::Failed;
        QTest::newRow("SMS command file cannot be written")
            << sms << "command" << "Paging command for bank 0 could not be sent." << Outcome::Failed;
        QTest::newRow("SMS bank read fails") << sms << "bank" << "Read error at ROM offset 0x0." << Outcome::Failed;
        QTest::newRow("SMS cancelled between banks") << sms << "cancel" << "Dump cancelled." << Outcome::Cancelled;
    }

    void faults()
    {
        QFETCH(Console, console);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(Outcome, outcome);
        REQUIRE_FUSE();
        const bool md = console == Console::MegaDrive;
        const int size = fault == "full" ? 1048576 : md ? 524288 : 262144;
        EmulatorOptions options = emulatorOptions(console);
        if (fault == "unplug")
            options.failAfterReads = md ? 1 : 3;
        if (fault == "last-chunk")
            options.failReadsFromOffset = size - 1000;
        if (fault == "bank")
            options.failReadsFromOffset = 0x8000;   // the bank window
        if (fault == "command")
            options.failCommandWrites = true;
        if (fault == "cancel")
            options.bytesPerSecond = md ? 1000000 : 200000;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), options, &error), error.c_str());

        QDir().mkpath(dumper.path("out"));
        QString out = dumper.path("out/keep.rom");
        QString smallDisk;
        if (fault == "full") {
            smallDisk = dumper.path("small");
            QDir().mkpath(smallDisk);
            if (mount("tmpfs", smallDisk.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
                QSKIP("a small tmpfs cannot be mounted here (needs root)");
            out = smallDisk + "/keep.rom";
        }
        const QByteArray previous("the user's earlier dump");
        QVERIFY(writeBytes(out, previous));

        DumpSession session;
        const Run run = runRequest(session, dumpRequest(console, out, size), [&](Recorder &recorder) {
            if (fault != "cancel")
                return;
            // Cancel once the dump is under way.
            QTRY_VERIFY_WITH_TIMEOUT(recorder.run.progress.size() >= 3, 20000);
            session.cancel();
        });
        // The small disk goes away whatever the checks say.
        const std::unique_ptr<void, std::function<void(void *)>> unmount(
            smallDisk.isEmpty() ? nullptr : &smallDisk,
            [&smallDisk](void *) { umount2(smallDisk.toLocal8Bit().constData(), MNT_DETACH); });
        QCOMPARE(run.result.outcome, outcome);
        QCOMPARE(run.lines.last(), QStringLiteral(">Operation failure."));
        QCOMPARE(run.progress.last(), qMakePair(1, 1));
        QVERIFY2(run.lines.filter("Save file success.").isEmpty() && run.lines.filter("File CRC").isEmpty(),
                 qPrintable(run.lines.join('|')));
        QVERIFY2(run.lines.contains(reason.contains("%1") ? reason.arg(out) : reason), qPrintable(run.lines.join('|')));
        if (fault == "cancel")
            QVERIFY(run.progress.size() < size / progressStep(console) + 2);
        checkFileUntouched(out, previous);
    }

    // The read policy: a second read when nothing vouches for the first
    // (the synthetic headers' checksums do, unless spoilt), always, or
    // never; a byte that reads differently once is settled by majority, and
    // the dump is saved byte for byte with a line that nothing verifies it.
    void readPolicy_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<DumpWorker::ReadPolicy>("policy");
        QTest::addColumn<bool>("vouched");      // the header's checksum matches
        QTest::addColumn<int>("flipOnRead");    // the read that flips a byte; 0: none
        QTest::addColumn<int>("wholeReads");
        QTest::addColumn<bool>("settles");
        using P = DumpWorker::ReadPolicy;
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD vouched, once") << md << P::WhenNotVerified << true << 0 << 1 << false;
        QTest::newRow("MD not vouched, twice") << md << P::WhenNotVerified << false << 0 << 2 << false;
        QTest::newRow("MD always") << md << P::Always << true << 0 << 2 << false;
        QTest::newRow("MD never") << md << P::Never << false << 0 << 1 << false;
        QTest::newRow("MD a flip settles") << md << P::Always << true << 3 << 2 << true;
        QTest::newRow("SMS vouched, once") << sms << P::WhenNotVerified << true << 0 << 1 << false;
        QTest::newRow("SMS not vouched, twice") << sms << P::WhenNotVerified << false << 0 << 2 << false;
        QTest::newRow("SMS a flip settles") << sms << P::Always << true << 5 << 2 << true;
    }

    void readPolicy()
    {
        QFETCH(Console, console);
        QFETCH(DumpWorker::ReadPolicy, policy);
        QFETCH(bool, vouched);
        QFETCH(int, flipOnRead);
        QFETCH(int, wholeReads);
        QFETCH(bool, settles);
        REQUIRE_FUSE();
        const int size = console == Console::MegaDrive ? 262144 : 65536;
        std::vector<uint8_t> image = testCartridge(console, size_t(size));
        if (!vouched)
            image[console == Console::MegaDrive ? 0x18F : 0x7FFA] ^= 0x5A;   // the stored checksum
        EmulatorOptions options = emulatorOptions(console);
        options.flipOnRead = flipOnRead;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QString out = dumper.path("keep.rom");
        DumpSession::Request request = dumpRequest(console, out, size);
        request.readPolicy = policy;
        DumpSession session;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY(fileBytes(out) == dumper.imageBytes(size_t(size)));
        QCOMPARE(run.progress.count(qMakePair(0, size)), wholeReads);
        QCOMPARE(run.result.reads, wholeReads);
        QCOMPARE(!run.lines.filter(QRegularExpression("^Unstable reads: 1 bytes in 1 blocks differed; reading them "
                                                     "again\\.$"))
                      .isEmpty(),
                 settles);
        QCOMPARE(run.lines.contains("Settled by majority: 1 bytes."), settles);
        QCOMPARE(run.lines.contains("This dump was settled by majority and nothing verifies it: clean the contacts "
                                    "and dump it again."),
                 settles);
        QCOMPARE(run.result.settledUnverified, settles);
    }

    // Worn contacts, on both consoles: a flaky data or address line is
    // settled by majority and named, and a cartridge a list knows ends
    // verified and byte for byte; a stuck line is named from one read and
    // the dump is not called good.
    void dirtyContacts_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QString>("fault");   // "flaky D", "flaky A", "stuck D", "stuck A"
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("named");
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD, D3 flaky, listed") << md << "flaky D" << 3 << true << "Suspect line: D3 (flipped in";
        QTest::newRow("MD, D12 flaky") << md << "flaky D" << 12 << false << "Suspect line: D12 (flipped in";
        QTest::newRow("MD, A17 flaky, listed") << md << "flaky A" << 17 << true << "Suspect line: A17 (dropped in";
        QTest::newRow("SMS, D5 flaky, listed") << sms << "flaky D" << 5 << true << "Suspect line: D5 (flipped in";
        QTest::newRow("SMS, A9 flaky") << sms << "flaky A" << 9 << false << "Suspect line: A9 (dropped in";
        QTest::newRow("MD, D7 stuck at 0") << md << "stuck D" << 7 << false
                                           << "Suspect line: D7 (0 in every word of the ROM).";
        QTest::newRow("SMS, D0 stuck at 0") << sms << "stuck D" << 0 << false
                                            << "Suspect line: D0 (0 in every byte of the ROM).";
        QTest::newRow("MD, A20 never rises") << md << "stuck A" << 20 << false
                                             << "Suspect line: A20 (the ROM repeats from 0x100000, where its header "
                                                "promises 2048KB).";
        // The header near the end of the second bank reads from below A13's
        // half too: the size dumped is what the repeat is held against.
        QTest::newRow("SMS, A13 never rises") << sms << "stuck A" << 13 << false
                                              << "Suspect line: A13 (the ROM repeats every 0x2000 bytes within each "
                                                 "bank, where its header promises 256KB).";
    }

    void dirtyContacts()
    {
        QFETCH(Console, console);
        QFETCH(QString, fault);
        QFETCH(int, line);
        QFETCH(bool, listed);
        QFETCH(QString, named);
        REQUIRE_FUSE();
        const int size = console == Console::MegaDrive ? (fault == "stuck A" ? 2097152 : 524288) : 262144;
        EmulatorOptions options = emulatorOptions(console);
        options.seed = 7;
        if (fault == "flaky D") {
            options.flakyDataLine = line;
            options.flakyRate = 1.0 / 20000;
        } else if (fault == "flaky A") {
            options.flakyAddressLine = line;
            options.flakyRate = 1.0 / 20000;
        } else if (fault == "stuck A") {
            // Dropped in every read: the line never rises.
            options.flakyAddressLine = line;
            options.flakyRate = 1.0;
        } else {
            options.stuckDataLine = line;
            options.stuckLevel = 0;
        }
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), options, &error), error.c_str());
        DumpSession session;
        if (listed) {
            const QString list = dumper.path("list.dat");
            QVERIFY(writeBytes(list, listOf(dumper.imageBytes(size_t(size)), "Worn Cart").toUtf8()));
            QString why;
            QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
        }
        const QString out = dumper.path("worn.rom");
        const Run run = runRequest(session, dumpRequest(console, out, size));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY2(!run.lines.filter(named).isEmpty(), qPrintable(run.lines.join('|')));
        QVERIFY2(run.lines.contains("Clean the cartridge's contacts and dump again."), qPrintable(run.lines.join('|')));
        QVERIFY(run.result.suspectLines.join('|').contains(named.section(' ', 2, 2)));
        // The report beside the dump tells the same: the file's hashes, the
        // line at fault and every range that read unstably.
        QCOMPARE(run.result.report, out + ".txt");
        checkReportHashes(run.result.report, fileBytes(out), "worn.rom");
        const QMultiMap<QString, QString> report = reportLines(run.result.report);
        QVERIFY2(report.values("Suspect line").join('|').contains(named.section(' ', 2, 2)),
                 qPrintable(fileBytes(run.result.report)));
        QCOMPARE(report.values("Unstable range").size(), run.result.unstable.size());
        QCOMPARE(report.value("Unstable bytes"), QString::number(run.result.unstableBytes));
        if (fault.startsWith("stuck")) {
            // Every read agrees on the wrong bytes: nothing verifies the dump,
            // and its suspect line keeps it from counting as good.
            QVERIFY(!run.result.verified);
            QVERIFY(fileBytes(out) != dumper.imageBytes(size_t(size)));
            return;
        }
        // Settled after the second read, and again where the last check
        // found the first block reading differently.
        QVERIFY2(!run.lines.filter(QRegularExpression("^Settled by majority: \\d+ bytes\\.$")).isEmpty(),
                 qPrintable(run.lines.join('|')));
        QVERIFY(!run.result.unstable.isEmpty());
        QVERIFY(fileBytes(out) == dumper.imageBytes(size_t(size)));
        QCOMPARE(run.result.verified, listed);
        QCOMPARE(run.result.settledUnverified, !listed);
        if (listed)
            QVERIFY(run.lines.contains("Verified: Worn Cart [Test Dumps]"));
    }

    // A list of known dumps verifies a dump, and the dump teaches its
    // cartridge: a later Info names it "(learned)" and offers its size,
    // which a header that says less could not.
    void knownDumpsVerifyAndTeach_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QStringList>("learnedLines");
        QTest::newRow("MD") << Console::MegaDrive
                            << QStringList{"--MD/GENS Cartridge information--", "Title: Synthetic Cart (learned)",
                                           "Size: 128KB"};
        QTest::newRow("SMS") << Console::MasterSystem
                             << QStringList{"Find game: Synthetic Cart (learned)",
                                            "Please set ROM SIZE to 128 Kbytes to dump ROM."};
    }

    void knownDumpsVerifyAndTeach()
    {
        QFETCH(Console, console);
        QFETCH(QStringList, learnedLines);
        REQUIRE_FUSE();
        const int size = 131072;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), emulatorOptions(console), &error), error.c_str());
        const QString list = dumper.path("list.dat");
        QVERIFY(writeBytes(list, listOf(dumper.imageBytes(size_t(size)), "Synthetic Cart").toUtf8()));
        {
            DumpSession session;
            QString why;
            QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
            const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
            QCOMPARE(run.result.outcome, Outcome::Done);
            QVERIFY(run.result.verified);
            QVERIFY2(run.lines.contains("Verified: Synthetic Cart [Test Dumps]"), qPrintable(run.lines.join('|')));
            // A list given for one session is not remembered.
            QVERIFY(savedKnownDumpLists().isEmpty());
        }
        DumpSession later;
        const Run info = runRequest(later, infoRequest(console));
        QCOMPARE(info.result.outcome, Outcome::Done);
        QCOMPARE(info.lines.mid(5, learnedLines.size()), learnedLines);
        QCOMPARE(info.offeredSizes, QList<int>{size});
        // The learned name names the next file.
        QCOMPARE(later.proposedPath(profileOf(console), "/dumps"),
                 QStringLiteral("/dumps/Synthetic Cart.") + profileOf(console).dumpExtension());
        // Without a list, nothing verifies the same dump.
        const Run unlisted = runRequest(later, dumpRequest(console, dumper.path("b.rom"), size));
        QVERIFY(!unlisted.result.verified);
        QVERIFY(unlisted.lines.filter("Verified:").isEmpty());
    }

    // Info identifies a cartridge from the console's table and offers its
    // size where the panel lists it. Device texts cannot print lines of
    // their own.
    void infoIdentifies_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("lines");   // the run's first lines
        QTest::addColumn<QString>("last");        // its last line
        QTest::addColumn<QList<int>>("offered");
        const QStringList device{"--Device information--", "Driver label: HARIX", "Device firmware: HX-FW 2.10", "", ""};
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD") << md << 1048576 << 0x75BDD5A7u << "HARIX"
                            << device + QStringList{"--MD/GENS Cartridge information--", "Title: Gunstar Heroes (USA)",
                                                    "Year: 1993", "Publisher: Sega", "Alt Title: ", "Size: 1024KB",
                                                    "--Cartridge header--"}
                            << "Header stored checksum: " << QList<int>{1048576};
        QTest::newRow("MD label and firmware shown visibly")
            << md << 131072 << 0u << "HX\n>Success!"
            << QStringList{"--Device information--", "Driver label: HX\\n>Success!",
                           "Device firmware: FW\\r\\n>Success!\\x07"}
            << "ROM SIZE set to 128 Kbytes from the cartridge." << QList<int>{131072};
        QTest::newRow("MD GBK alternative title")
            << md << 1048576 << 0x204253C6u << "HARIX"
            << device + QStringList{"--MD/GENS Cartridge information--", "Title: Gunstar Heroes (Jpn)"}
            << "Header stored checksum: " << QList<int>{1048576};
        // A shared key resolves to the earliest row; the header's own size
        // is told, and the table keeps the say.
        QTest::newRow("MD shared key") << md << 2621440 << 0x9FD07B6Au << "HARIX"
                                       << device + QStringList{"--MD/GENS Cartridge information--",
                                                               "Title: Sonic & Knuckles (World)"}
                                       << "The header states 2560KB; the game table 2048KB." << QList<int>{2097152};
        // A row whose size the panel does not list offers nothing.
        QTest::newRow("MD odd size in the table") << md << 131072 << 0x0647AFCDu << "HARIX"
                                                  << device + QStringList{"--MD/GENS Cartridge information--",
                                                                          "Title: Frog Dude (Prototype)"}
                                                  << "The header states 128KB; the game table 97KB." << QList<int>{};
        QTest::newRow("MD not in the table") << md << 262144 << 0u << "HARIX"
                                             << device + QStringList{"Can not auto detect cartridge information",
                                                                     "Please set ROM SIZE by yourself to dump the ROM"}
                                             << "ROM SIZE set to 256 Kbytes from the cartridge." << QList<int>{262144};
        // A hit reads no more than the first 8 KiB; the synthetic headers
        // stand at 0x7FF0.
        QTest::newRow("SMS shared key, 32 KiB") << sms << 32768 << 0xC4507250u << "HARIX"
                                                << device + QStringList{"Find game: Teddy Boy Blues (Japan) (Proto) (Ep-MyCard)",
                                                                        "Please set ROM SIZE to 48 Kbytes to dump ROM."}
                                                << "No cartridge header found in the first 8 KiB." << QList<int>{49152};
        QTest::newRow("SMS 8 KiB system ROM")
            << sms << 8192 << 0x0072ED54u << "HARIX"
            << device + QStringList{"Find game: [BIOS] Sega Master System (USA, Europe) (v1.3)",
                                    "Please set ROM SIZE to 8 Kbytes to dump ROM."}
            << "No cartridge header found in the first 8 KiB." << QList<int>{8192};
        QTest::newRow("SMS 432 KiB") << sms << 442368 << 0xFF478834u << "HARIX"
                                     << device + QStringList{"Find game: Dallyeora Pigu-Wang (Korea) (Unl)",
                                                             "Please set ROM SIZE to 432 Kbytes to dump ROM."}
                                     << "No cartridge header found in the first 8 KiB." << QList<int>{442368};
    }

    void infoIdentifies()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QString, label);
        QFETCH(QStringList, lines);
        QFETCH(QString, last);
        QFETCH(QList<int>, offered);
        REQUIRE_FUSE();
        EmulatorOptions options = emulatorOptions(console, label.toStdString());
        if (label.contains('\n'))
            options.identity = "FW\r\n>Success!\a";
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size), key), options, &error), error.c_str());
        DumpSession session;
        const Run run = runRequest(session, infoRequest(console));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.lines.mid(0, lines.size()), lines);
        QVERIFY2(run.lines.last().startsWith(last), qPrintable(run.lines.join('|')));
        QVERIFY(!run.lines.contains(">Success!"));
        QCOMPARE(run.offeredSizes, offered);
        QVERIFY(run.progress.isEmpty());
        // Master System Info pages bank 0 in first: four command sectors,
        // and a hit pages nothing more.
        if (console == Console::MasterSystem)
            QCOMPARE(busWrites(dumper.emulator),
                     (QList<QPair<uint32_t, uint16_t>>{{0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}}));
    }

    // The table misses: the size is where the cartridge repeats itself. On
    // the Master System never less than the header's size code: a 48 KiB
    // cartridge repeats bank by bank modulo 3 and never shows bank 0 again
    // at a power of two, so the largest size then, not the header's 32 KiB,
    // which would cut the dump short.
    void infoSizeFromTheCartridge_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("blankPastRom");   // the window shows 0xFF past the ROM, no mirror
        QTest::addColumn<int>("kbytes");
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD 512 KiB") << md << 524288 << true << false << 512;
        QTest::newRow("MD 512 KiB without header") << md << 524288 << false << false << 512;
        QTest::newRow("SMS 128 KiB") << sms << 131072 << true << false << 128;
        QTest::newRow("SMS 48 KiB, header says 32 KiB") << sms << 49152 << true << false << 1024;
        QTest::newRow("SMS 48 KiB without header") << sms << 49152 << false << false << 1024;
        QTest::newRow("SMS 128 KiB, blank past it") << sms << 131072 << true << true << 128;
        QTest::newRow("SMS 48 KiB, header says 32 KiB, blank past it") << sms << 49152 << true << true << 48;
        QTest::newRow("SMS 48 KiB without header, blank past it") << sms << 49152 << false << true << 48;
        QTest::newRow("SMS 16 KiB without header, blank past it") << sms << 16384 << false << true << 16;
    }

    void infoSizeFromTheCartridge()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(bool, header);
        QFETCH(bool, blankPastRom);
        QFETCH(int, kbytes);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(console, size_t(size));
        if (!header) {
            if (console == Console::MegaDrive)
                image[0x100] = 'X';
            else if (size >= 32768)
                image[0x7FF0] = 'X';
        }
        if (console == Console::MasterSystem && size >= 32768 && header)
            QCOMPARE(image[0x7FFF], uint8_t(size == 49152 ? 0x4C : 0x4F));   // the header's size code
        EmulatorOptions options = emulatorOptions(console);
        options.openBusPastImage = blankPastRom;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        const Run run = runRequest(session, infoRequest(console));
        QCOMPARE(run.lines.mid(5, 2), QStringList({"Can not auto detect cartridge information",
                                                   "Please set ROM SIZE by yourself to dump the ROM"}));
        QCOMPARE(run.lines.value(9),
                 header ? QStringLiteral("--Cartridge header--") : QStringLiteral("No cartridge header found."));
        QCOMPARE(run.lines.last(), QStringLiteral("ROM SIZE set to %1 Kbytes from the cartridge.").arg(kbytes));
        QCOMPARE(run.offeredSizes, QList<int>{kbytes * 1024});
        QVERIFY(kbytes * 1024 >= size);
    }

    // A window that reads blank holds no cartridge: Info offers no size and
    // says so, a Dump with the size left to Info does not start, and one at
    // a size the user chose saves, with a verdict that says it is blank.
    void blankWindow_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("fill");
        QTest::newRow("MD 0xFF") << Console::MegaDrive << 0xFF;
        QTest::newRow("MD 0x00") << Console::MegaDrive << 0x00;
        QTest::newRow("SMS 0xFF") << Console::MasterSystem << 0xFF;
        QTest::newRow("SMS 0x00") << Console::MasterSystem << 0x00;
    }

    void blankWindow()
    {
        QFETCH(Console, console);
        QFETCH(int, fill);
        REQUIRE_FUSE();
        const int size = 131072;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(std::vector<uint8_t>(size_t(size), uint8_t(fill)), emulatorOptions(console), &error),
                 error.c_str());
        DumpSession session;
        const Run info = runRequest(session, infoRequest(console));
        QCOMPARE(info.result.outcome, Outcome::Done);
        QCOMPARE(info.lines.mid(5), QStringList{"No cartridge found: the cartridge window reads blank."});
        QVERIFY(info.offeredSizes.isEmpty());

        DumpSession::Request automatic = dumpRequest(console, QString(), 0);
        automatic.folder = dumper.path("auto");
        QVERIFY(QDir().mkpath(automatic.folder));
        QCOMPARE(runRequest(session, automatic).result.outcome, Outcome::SizeUnknown);
        QVERIFY(QDir(automatic.folder).isEmpty());

        const QString out = dumper.path("blank.rom");
        const Run dump = runRequest(session, dumpRequest(console, out, size));
        QCOMPARE(dump.result.outcome, Outcome::Done);
        QVERIFY(!dump.result.verified);
        QCOMPARE(fileBytes(out), QByteArray(size, char(fill)));
        QVERIFY2(dump.lines.contains(QStringLiteral("Not verified: the cartridge window reads blank (every byte 0x%1): "
                                                    "no cartridge was read.")
                                         .arg(fill == 0xFF ? "FF" : "00")),
                 qPrintable(dump.lines.join('|')));
    }

    // Some headers understate their ROM: the Mega Drive window above the
    // header's ROM end is sampled, and data there (neither blank nor a
    // repeat of lower addresses) grows the size. A ROM that really ends
    // there repeats above it and keeps the header's size. Info stays small.
    void headerUnderstatesTheRom_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("headerEnd");
        QTest::addColumn<bool>("blankPastRom");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("offered");
        QTest::newRow("2 MiB, header says 1.5 MiB")
            << 2097152 << 0x17FFFFu << false
            << "The cartridge holds data past its header's ROM end: ROM SIZE set to 2048 Kbytes from the cartridge."
            << 2097152;
        QTest::newRow("1.5 MiB, header says so") << 1572864 << 0x17FFFFu << false
                                                 << "ROM SIZE set to 1536 Kbytes from the cartridge." << 1572864;
        QTest::newRow("1.5 MiB, blank past it") << 1572864 << 0x17FFFFu << true
                                                << "ROM SIZE set to 1536 Kbytes from the cartridge." << 1572864;
        QTest::newRow("4 MiB, header says 3 MiB")
            << 4194304 << 0x2FFFFFu << false
            << "The cartridge holds data past its header's ROM end: ROM SIZE set to 4096 Kbytes from the cartridge."
            << 4194304;
    }

    void headerUnderstatesTheRom()
    {
        QFETCH(int, size);
        QFETCH(uint, headerEnd);
        QFETCH(bool, blankPastRom);
        QFETCH(QString, line);
        QFETCH(int, offered);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(Console::MegaDrive, size_t(size));
        for (int i = 0; i < 4; ++i)
            image[0x1A4 + size_t(i)] = uint8_t(headerEnd >> (24 - 8 * i));
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.openBusPastImage = blankPastRom;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        const Run info = runRequest(session, infoRequest(Console::MegaDrive));
        QVERIFY2(info.lines.contains(QStringLiteral("Header size: %1KB").arg((headerEnd + 1) / 1024)),
                 qPrintable(info.lines.join('|')));
        QCOMPARE(info.lines.last(), line);
        QCOMPARE(info.offeredSizes, QList<int>{offered});
        uint64_t read = 0;
        for (const RecordedDumpRead &r : dumper.emulator.dumpReads())
            read += r.length;
        QVERIFY2(read < 100 * 1024, qPrintable(QString::number(read)));
    }

    // A known dump that matches byte for byte outranks the header's
    // checksum: the mismatch is still shown, with the known dump's word for
    // it, and the dump counts as good. Without a list it is a mismatch.
    void knownDumpOutranksTheHeaderChecksum_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<bool>("listed");
        QTest::newRow("MD listed") << Console::MegaDrive << true;
        QTest::newRow("MD not listed") << Console::MegaDrive << false;
        QTest::newRow("SMS listed") << Console::MasterSystem << true;
        QTest::newRow("SMS not listed") << Console::MasterSystem << false;
    }

    void knownDumpOutranksTheHeaderChecksum()
    {
        QFETCH(Console, console);
        QFETCH(bool, listed);
        REQUIRE_FUSE();
        const int size = 131072;
        std::vector<uint8_t> image = testCartridge(console, size_t(size));
        image[console == Console::MegaDrive ? 0x18F : 0x7FFA] ^= 0x5A;   // the stored checksum
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, emulatorOptions(console), &error), error.c_str());
        const QString list = dumper.path("list.dat");
        QVERIFY(writeBytes(list, listOf(dumper.imageBytes(size_t(size)), "Wrong Sum Cart").toUtf8()));
        DumpSession session;
        QString why;
        if (listed)
            QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
        const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.lines.filter("Header checksum: MISMATCH").size(), 1);
        QCOMPARE(run.lines.contains("Header checksum: the known dump carries the same mismatch."), listed);
        QCOMPARE(run.lines.contains("Verified: Wrong Sum Cart [Test Dumps]"), listed);
        QCOMPARE(run.result.checksumMismatch, !listed);

        // verify judges the saved file alike.
        DumpSession::Request request;
        request.operation = Operation::Verify;
        request.console = &profileOf(console);
        request.file = dumper.path("a.rom");
        QCOMPARE(runRequest(session, request).result.checksumMismatch, !listed);
    }

    // A learn that fails is told, and the dump is good all the same.
    void aFailedLearnIsTold_data()
    {
        QTest::addColumn<Console>("console");
        QTest::newRow("MD") << Console::MegaDrive;
        QTest::newRow("SMS") << Console::MasterSystem;
    }

    void aFailedLearnIsTold()
    {
        QFETCH(Console, console);
        REQUIRE_FUSE();
        const int size = 131072;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), emulatorOptions(console), &error), error.c_str());
        const QString list = dumper.path("list.dat");
        QVERIFY(writeBytes(list, listOf(dumper.imageBytes(size_t(size)), "Synthetic Cart").toUtf8()));
        // The learned-cartridges file cannot be written: a folder stands in its place.
        QVERIFY(QDir().mkpath(learnedCartridgesPath()));
        DumpSession session;
        QString why;
        QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
        const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
        QVERIFY(QDir().rmdir(learnedCartridgesPath()));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY(run.result.verified);
        QVERIFY2(!run.lines.filter(QRegularExpression("^The cartridge could not be remembered for later Info runs: .+"))
                      .isEmpty(),
                 qPrintable(run.lines.join('|')));
    }

    // Read SRAM and Write SRAM on both consoles: the save comes out and goes
    // back byte for byte, the cartridge's own save is kept first, and a ROM
    // dump right after is exact, so the ROM was mapped back.
    void saveRam_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("romSize");
        QTest::addColumn<int>("ramBytes");
        QTest::addColumn<int>("askedBytes");   // what the user gives (0: the cartridge tells)
        QTest::newRow("MD 8 KiB, odd bytes") << Console::MegaDrive << 1048576 << 8192 << 0;
        QTest::newRow("MD 32 KiB, ROM above 2 MiB") << Console::MegaDrive << 4194304 << 32768 << 0;
        QTest::newRow("SMS 8 KiB") << Console::MasterSystem << 262144 << 8192 << 0;
        QTest::newRow("SMS 32 KiB") << Console::MasterSystem << 262144 << 32768 << 32768;
    }

    void saveRam()
    {
        QFETCH(Console, console);
        QFETCH(int, romSize);
        QFETCH(int, ramBytes);
        QFETCH(int, askedBytes);
        REQUIRE_FUSE();
        const bool md = console == Console::MegaDrive;
        std::vector<uint8_t> image = testCartridge(console, size_t(romSize));
        if (md)
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x200001 + 2 * uint32_t(ramBytes) - 2));
        QTemporaryDir files;
        QByteArray earlier(ramBytes, '\0');
        for (int i = 0; i < ramBytes; ++i)
            earlier[i] = char((i * 7 + 3) ^ (i >> 8));
        const QString sramFile = files.filePath("sram.bin");
        QVERIFY(writeBytes(sramFile, earlier));
        EmulatorOptions options = emulatorOptions(console);
        options.sramBytes = ramBytes;
        options.sramPath = sramFile.toStdString();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());

        DumpSession session;
        DumpSession::Request read;
        read.operation = Operation::ReadSave;
        read.console = &profileOf(console);
        read.file = dumper.path("game.srm");
        read.ramSize = askedBytes;
        const Run readRun = runRequest(session, read);
        QCOMPARE(readRun.result.outcome, Outcome::Done);
        QCOMPARE(fileBytes(read.file), earlier);
        QCOMPARE(readRun.lines.mid(readRun.lines.size() - 3),
                 QStringList({"Save file success." + read.file, "Save RAM CRC: 0x" + crcLine(earlier).mid(12),
                              ">Success!"}));
        QCOMPARE(readRun.savedLines, (QList<QPair<QString, QString>>{{"Save file success." + read.file, read.file}}));

        // Write another save: the earlier one is kept in the saves folder.
        QByteArray next = earlier;
        std::reverse(next.begin(), next.end());
        const QString nextFile = dumper.path("next.srm");
        QVERIFY(writeBytes(nextFile, next));
        DumpSession::Request write = read;
        write.operation = Operation::WriteSave;
        write.file = nextFile;
        const Run writeRun = runRequest(session, write);
        QCOMPARE(writeRun.result.outcome, Outcome::Done);
        QCOMPARE(dumper.saveRam(), next);
        const QStringList backups = QDir(DumpSession::savesFolder()).entryList({"*.srm"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileBytes(QDir(DumpSession::savesFolder()).filePath(backups.first())), earlier);
        QVERIFY2(writeRun.lines.contains("Backed up the cartridge's save RAM to: " +
                                         QDir(DumpSession::savesFolder()).filePath(backups.first())),
                 qPrintable(writeRun.lines.join('|')));
        QCOMPARE(writeRun.lines.last(), QStringLiteral(">Success!"));
        // The backup is told, not linked: the operation saved no file of the user's.
        QVERIFY(writeRun.savedLines.isEmpty());

        // The ROM is where a dump expects it.
        const QString rom = dumper.path("after.rom");
        QCOMPARE(runRequest(session, dumpRequest(console, rom, romSize)).result.outcome, Outcome::Done);
        QVERIFY(fileBytes(rom) == dumper.imageBytes(size_t(romSize)));
    }

    // What is refused writes nothing to the cartridge: no bus write at all
    // on the Mega Drive; on the Master System none into the RAM window, and
    // the ROM mapped back.
    void saveRamRefusals_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QString>("cartridge");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("line");
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD header declares none, read") << md << "none" << false
                                                       << "This cartridge's header declares no save RAM.";
        QTest::newRow("MD header declares none, write") << md << "none" << true
                                                        << "This cartridge's header declares no save RAM.";
        QTest::newRow("MD serial EEPROM") << md << "eeprom" << false
                                          << "This cartridge keeps its save in a serial EEPROM, which this dumper "
                                             "cannot read yet.";
        QTest::newRow("MD file of the wrong size") << md << "ram" << true
                                                   << "The file holds 100 bytes; the cartridge's save RAM holds 8192 "
                                                      "bytes. Nothing was written.";
        QTest::newRow("SMS without RAM") << sms << "none" << false
                                         << "This cartridge has no save RAM: the RAM window reads as the ROM it "
                                            "would replace.";
        QTest::newRow("SMS without RAM, write") << sms << "none" << true
                                                << "This cartridge has no save RAM: the RAM window reads as the ROM it "
                                                   "would replace.";
        QTest::newRow("SMS file of the wrong size") << sms << "ram" << true
                                                    << "The file holds 100 bytes; the cartridge's save RAM holds 8192 "
                                                       "bytes. Nothing was written.";
    }

    void saveRamRefusals()
    {
        QFETCH(Console, console);
        QFETCH(QString, cartridge);
        QFETCH(bool, write);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        const bool md = console == Console::MegaDrive;
        std::vector<uint8_t> image = testCartridge(console, 524288);
        if (md && cartridge == "eeprom")
            QVERIFY(setMegaDriveRamField(image, 0xE8, 0x200001, 0x200001));
        if (md && cartridge == "ram")
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
        EmulatorOptions options = emulatorOptions(console);
        options.sramBytes = cartridge == "ram" || cartridge == "eeprom" ? 8192 : 0;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QByteArray before = dumper.saveRam();
        const QString file = dumper.path("save.srm");
        // A save of the wrong size where that is the point; else one that fits.
        if (write)
            QVERIFY(writeBytes(file, QByteArray(line.startsWith("The file holds") ? 100 : 8192, 'x')));
        DumpSession session;
        DumpSession::Request request;
        request.operation = write ? Operation::WriteSave : Operation::ReadSave;
        request.console = &profileOf(console);
        request.file = file;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Failed);
        QVERIFY2(run.lines.contains(line), qPrintable(run.lines.join('|')));
        QCOMPARE(run.lines.last(), QStringLiteral(">Operation failure."));
        QCOMPARE(dumper.saveRam(), before);
        if (!write)
            QVERIFY(!QFile::exists(file));
        for (const RecordedCommand &command : dumper.emulator.commands()) {
            const uint32_t address = command.busAddress / 2;
            QVERIFY2(!md, "a Mega Drive refusal sends no bus write");
            QVERIFY2(address < 0x8000 || address > 0xBFFF, "nothing is written into the RAM window");
        }
        if (!md) {
            const std::vector<RecordedCommand> commands = dumper.emulator.commands();
            QVERIFY(!commands.empty());
            QCOMPARE(commands.back().busAddress / 2, 0xFFFCu);
            QCOMPARE(commands.back().value, uint16_t(0));
        }
        QVERIFY(QDir(DumpSession::savesFolder()).entryList({"*.srm"}, QDir::Files).isEmpty());
    }

    // A save RAM that reads differently twice saves nothing.
    void saveRamReadTwice()
    {
        REQUIRE_FUSE();
        // RAM on both lanes: whatever byte of the read flips is a RAM byte.
        std::vector<uint8_t> image = testCartridge(Console::MegaDrive, 1048576);
        QVERIFY(setMegaDriveRamField(image, 0xE0, 0x200000, 0x201FFF));
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.sramBytes = 8192;
        options.flipOnRead = 3;   // the header, the first read of the RAM, then the second
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        DumpSession::Request request;
        request.operation = Operation::ReadSave;
        request.console = &profileOf(Console::MegaDrive);
        request.file = dumper.path("save.srm");
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Failed);
        QVERIFY2(!run.lines.filter(QRegularExpression(
                                       "^The save RAM reads differently between two reads at offset 0x[0-9a-f]+\\.$"))
                      .isEmpty(),
                 qPrintable(run.lines.join('|')));
        QVERIFY(!QFile::exists(request.file));
    }

    // Dump without a size or a file: Info finds the size and names the file
    // after the cartridge; an existing file stops it before anything is read.
    void dumpAfterInfo_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("MD in the table") << Console::MegaDrive << 1048576 << 0x75BDD5A7u << "Gunstar Heroes (USA).md";
        QTest::newRow("MD by its header") << Console::MegaDrive << 262144 << 0u << "HARIX SYNTHETIC CART 00000007.md";
        QTest::newRow("SMS in the table") << Console::MasterSystem << 262144 << 0x31FE5DBBu << "20 em 1 (Brazil).sms";
        QTest::newRow("SMS by the cartridge, no title") << Console::MasterSystem << 131072 << 0u << "cartridge.sms";
    }

    void dumpAfterInfo()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QString, name);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size), key), emulatorOptions(console), &error),
                 error.c_str());
        const QString folder = dumper.path("dumps");
        QVERIFY(QDir().mkpath(folder));
        DumpSession::Request request = dumpRequest(console, QString(), 0);
        request.folder = folder;
        request.replace = false;
        DumpSession session;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.result.file, QDir(folder).filePath(name));
        QVERIFY(fileBytes(run.result.file) == dumper.imageBytes(size_t(size)));
        QCOMPARE(run.lines.filter(">Success!").size(), 1);

        // Again: the file is there now, and may not be replaced. Info ran
        // (it found the name); the dump did not start.
        QVERIFY(writeBytes(run.result.file, "earlier"));
        const Run again = runRequest(session, request);
        QCOMPARE(again.result.outcome, Outcome::FileExists);
        QCOMPARE(again.result.file, QDir(folder).filePath(name));
        QVERIFY(again.lines.filter("Reading data from ROM").isEmpty());
        QCOMPARE(fileBytes(run.result.file), QByteArray("earlier"));
    }

    // A file that cannot be saved where asked stops the dump before the
    // cartridge is read, not minutes later.
    void destinationCheckedBeforeReading_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QString>("target");
        QTest::newRow("MD a folder") << Console::MegaDrive << "folder";
        QTest::newRow("MD in a missing folder") << Console::MegaDrive << "missing";
        QTest::newRow("MD a link to nothing") << Console::MegaDrive << "dangling";
        QTest::newRow("SMS a folder") << Console::MasterSystem << "folder";
        QTest::newRow("SMS a link to nothing, size from Info") << Console::MasterSystem << "dangling-auto";
    }

    void destinationCheckedBeforeReading()
    {
        QFETCH(Console, console);
        QFETCH(QString, target);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, 131072), emulatorOptions(console), &error), error.c_str());
        QString out = dumper.path("out.rom");
        if (target == "folder")
            QVERIFY(QDir().mkpath(out));
        if (target == "missing")
            out = dumper.path("missing/out.rom");
        if (target.startsWith("dangling"))
            QVERIFY(QFile::link(dumper.path("nowhere/x.rom"), out));
        DumpSession session;
        const Run run = runRequest(session, dumpRequest(console, out, target.endsWith("auto") ? 0 : 131072));
        QCOMPARE(run.result.outcome, Outcome::SaveFailed);
        QCOMPARE(run.lines.value(run.lines.indexOf(QRegularExpression("^Save file error.*"))), "Save file error." + out);
        QCOMPARE(run.lines.last(), QStringLiteral(">Operation failure."));
        QVERIFY(run.lines.filter("Reading data from ROM").isEmpty());
        // Nothing of the cartridge was read for the dump.
        for (const RecordedDumpRead &read : dumper.emulator.dumpReads())
            QVERIFY(read.length <= 32768);
        QVERIFY(target != "dangling" || dumper.emulator.dumpReads().empty());
    }

    // A size outside the console's list is refused before the dumper is
    // looked for; nothing is saved.
    void invalidRomSize_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::newRow("MD negative") << Console::MegaDrive << -1;
        QTest::newRow("MD most negative") << Console::MegaDrive << INT_MIN;
        QTest::newRow("MD one byte too many") << Console::MegaDrive << 5242881;
        QTest::newRow("SMS one byte too many") << Console::MasterSystem << 1048577;
        QTest::newRow("SMS largest int") << Console::MasterSystem << INT_MAX;
    }

    void invalidRomSize()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("invalid-size.rom"));
        DumpSession session;
        const Run run = runRequest(session, dumpRequest(console, path, size));
        QCOMPARE(run.result.outcome, Outcome::InvalidSize);
        QCOMPARE(run.lines, QStringList({"Reading data from ROM to file:", path, "Invalid ROM size.", ">Operation failure."}));
        QVERIFY(!QFile::exists(path));
    }

    // Info without a dumper says so, and on the Master System sends no command.
    void infoWithoutDumper_data()
    {
        QTest::addColumn<Console>("console");
        QTest::newRow("MD") << Console::MegaDrive;
        QTest::newRow("SMS") << Console::MasterSystem;
    }

    void infoWithoutDumper()
    {
        QFETCH(Console, console);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, 131072), emulatorOptions(console), &error), error.c_str());
        // The dumper is mounted but is not the drive the client uses.
        setFixedDrive(std::string());
        DumpSession session;
        const Run run = runRequest(session, infoRequest(console));
        QCOMPARE(run.result.outcome, Outcome::NoDumper);
        QCOMPARE(run.lines, QStringList({"Can not open dump device.", "Can not auto detect cartridge information",
                                         "Please set ROM SIZE by yourself to dump the ROM", "", ""}));
        QVERIFY(dumper.emulator.commands().empty());
        QVERIFY(run.offeredSizes.isEmpty());
    }

    // verify judges a saved file as a dump's end does, without the dumper.
    void verifyFile_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<bool>("spoilt");
        QTest::newRow("MD") << Console::MegaDrive << false;
        QTest::newRow("MD spoilt") << Console::MegaDrive << true;
        QTest::newRow("SMS") << Console::MasterSystem << false;
        QTest::newRow("SMS spoilt") << Console::MasterSystem << true;
    }

    void verifyFile()
    {
        QFETCH(Console, console);
        QFETCH(bool, spoilt);
        QTemporaryDir dir;
        std::vector<uint8_t> image = testCartridge(console, 262144);
        if (spoilt)
            image[0x9000] ^= 0x40;
        const QString path = dir.filePath("saved.rom");
        QVERIFY(writeBytes(path, QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size()))));
        DumpSession::Request request;
        request.operation = Operation::Verify;
        request.console = &profileOf(console);
        request.file = path;
        DumpSession session;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.result.checksumMismatch, spoilt);
        QCOMPARE(run.lines.first(), QStringLiteral("--Cartridge header--"));
        QCOMPARE(run.lines.filter(spoilt ? "Header checksum: MISMATCH" : "Header checksum: OK").size(), 1);
        QVERIFY(run.lines.last().startsWith("Not verified: "));

        // A file larger than any ROM of the console is not read; neither is
        // a FIFO (never waited on) nor a device that never ends.
        QVERIFY(writeBytes(path, QByteArray(profileOf(console).largestRomSize() + 1, '\0')));
        const QString fifo = dir.filePath("fifo.rom");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &unreadable : {path, fifo, QStringLiteral("/dev/zero")}) {
            request.file = unreadable;
            const Run refused = runRequest(session, request);
            QCOMPARE(refused.result.outcome, Outcome::Unreadable);
            QCOMPARE(refused.lines.size(), 1);
            QVERIFY2(refused.lines.first().startsWith("The file cannot be verified: " + unreadable),
                     qPrintable(refused.lines.first()));
        }
    }

    // The lists a request names load at its start: one given that cannot
    // be read ends the run before anything is read; a remembered one that
    // cannot is left out, told, and the run goes on with the others.
    void listsLoadedForTheRun()
    {
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(Console::MegaDrive, 131072), emulatorOptions(Console::MegaDrive), &error),
                 error.c_str());
        const QString out = dumper.path("listed.md");
        DumpSession::Request request = dumpRequest(Console::MegaDrive, out, 131072);
        request.knownDumpFiles = QStringList{dumper.path("missing.dat")};
        DumpSession session;
        Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::ListUnreadable);
        QVERIFY2(run.result.error.contains("missing.dat"), qPrintable(run.result.error));
        QVERIFY(run.progress.isEmpty());
        QVERIFY(!QFileInfo::exists(out));

        const QString good = dumper.path("good.dat");
        const QString broken = dumper.path("broken.dat");
        QVERIFY(writeBytes(good, listOf(dumper.imageBytes(131072), "Listed Cart").toUtf8()));
        QVERIFY(writeBytes(broken, "<datafile><game"));
        saveKnownDumpLists(QStringList{broken, good});
        request.knownDumpFiles.clear();
        request.rememberedKnownDumps = true;
        QSignalSpy leftOut(&session, &DumpSession::knownDumpsLeftOut);
        run = runRequest(session, request);
        saveKnownDumpLists(QStringList{});
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(leftOut.size(), 1);
        QVERIFY(run.result.verified);
    }

    // One operation at a time: a second request while one runs is refused
    // and starts nothing.
    void oneOperationAtATime()
    {
        REQUIRE_FUSE();
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.bytesPerSecond = 1000000;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(Console::MegaDrive, 524288), options, &error), error.c_str());
        DumpSession session;
        const QString out = dumper.path("first.md");
        const Run run = runRequest(session, dumpRequest(Console::MegaDrive, out, 524288), [&](Recorder &) {
            QVERIFY(session.isBusy());
            QVERIFY(!session.start(infoRequest(Console::MasterSystem)));
            QVERIFY(!session.start(dumpRequest(Console::MegaDrive, dumper.path("second.md"), 131072)));
        });
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY(!QFile::exists(dumper.path("second.md")));
        QCOMPARE(run.lines.filter("Reading data from ROM to file:").size(), 1);
    }

private:
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(DumpSessionTests)
#include "test_dump_session.moc"
