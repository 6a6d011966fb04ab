// What a dump is, tested once against the dump session that both front ends
// drive, on both consoles: each table has a console column. The emulated
// dumper is mounted through FUSE; what the session reports is compared line
// by line with what the window and harix-dump show.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EmulatedDumper.h"
#include "KnownDumpsXml.h"
#include "PrivateHome.h"
#include "ReportFile.h"
#include "ShardedTestMain.h"
#include "emulator/SyntheticCartridge.h"
#include "consoles/Consoles.h"
#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "core/DumpSession.h"
#include "core/LearnedCartridges.h"
#include "core/SaveRamWorker.h"
#include "device/DeviceLink.h"

namespace {
using Console = EmulatorOptions::Console;
using Operation = DumpSession::Operation;
using Outcome = DumpSession::Outcome;
using Level = DumpTrust::Level;

const ConsoleProfile &profileOf(Console console)
{
    return *consoleProfileByKey(console == Console::MegaDrive ? "md" : "sms");
}

// The bytes one progress step covers: a Mega Drive chunk, a Master System bank.
int progressStep(Console console)
{
    return console == Console::MegaDrive ? 131072 : 16384;
}

// The whole reads a dump's progress shows: each starts at a multiple of the
// ROM's size on a scale of all the reads.
int readStarts(const QList<QPair<int, int>> &progress, int size)
{
    int starts = 0;
    for (const auto &step : progress)
        starts += step.second > 1 && step.first != 1 && step.first % size == 0 ? 1 : 0;
    return starts;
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
        connect(&session, &DumpSession::sizeOffered, this, [this](const ConsoleProfile *, int size) { run.offeredSizes.append(size); });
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

// A save unlike the ROM, 0xFF and another seed's.
QByteArray savePattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) ^ (i >> 8) ^ (seed << 4));
    return bytes;
}

DumpSession::Request saveRamRequest(Console console, bool write, const QString &file)
{
    DumpSession::Request request;
    request.operation = write ? Operation::WriteSave : Operation::ReadSave;
    request.console = &profileOf(console);
    request.file = file;
    return request;
}

// Whether the ROM is mapped where a dump expects it: the RAM's mapping
// register was never written, or last written 0.
bool romMappedBack(const EmulatorMount &emulator, Console console)
{
    const uint32_t mapping = console == Console::MegaDrive ? 0xA130F0u / 2 : 0xFFFCu;
    const QList<QPair<uint32_t, uint16_t>> writes = busWrites(emulator);
    for (auto write = writes.rbegin(); write != writes.rend(); ++write) {
        if (write->first == mapping)
            return write->second == 0;
    }
    return true;
}

// The last line of Info's own before the line that names the mapper, which
// ends every Info that found a cartridge; a note when that line is missing.
QString lastBeforeMapper(const QStringList &lines)
{
    if (lines.size() < 2 || !lines.last().startsWith(QLatin1String("Mapper: ")))
        return QStringLiteral("(no mapper line at the end)");
    return lines.at(lines.size() - 2);
}

// Whether `run` has a line that starts with `start`.
bool hasLineStarting(const QStringList &lines, const QString &start)
{
    return std::any_of(lines.begin(), lines.end(), [&start](const QString &line) { return line.startsWith(start); });
}

// The user's earlier file is as it was, with no temporary file beside it.
void checkFileUntouched(const QString &path, const QByteArray &previous)
{
    QCOMPARE(fileBytes(path), previous);
    const QStringList files = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.filter(QFileInfo(path).fileName()).size(), 1);
    QVERIFY2(files.filter(QStringLiteral(".part")).isEmpty(), qPrintable(files.join('|')));
}

}   // namespace

Q_DECLARE_METATYPE(Console)
Q_DECLARE_METATYPE(DumpSession::Outcome)
Q_DECLARE_METATYPE(DumpWorker::ReadPolicy)
Q_DECLARE_METATYPE(DumpSession::Operation)

class DumpSessionTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerConsoles();
        // Settings and learned cartridges of this run only, never the user's.
        QVERIFY(home.isValid());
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
    // show, progress per chunk or bank over two whole reads, and (Master
    // System) each bank paged in through 0xFFFF, bank 0 once more at the end
    // to check the cartridge.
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
            // The built-in list is consulted: no match.
            verdict = QStringLiteral("Not verified: no known dump has CRC-32 0x%1 and size %2.")
                          .arg(crcLine(saved).mid(12))
                          .arg(size);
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
        // Above 4 MiB the cartridge's header asks for the 315-5779.
        const QStringList mapper =
            size > (4 << 20) ? QStringList{"Mapper: Sega 315-5779 (the cartridge asks for it)."} : QStringList{};
        QCOMPARE(run.lines, QStringList({"Reading data from ROM to file:", out}) + mapper +
                                QStringList({"Save file success." + out, crcLine(saved), checksum, verdict, ">Success!"}));
        // That line carries the saved file, for a front end to link.
        QCOMPARE(run.savedLines, (QList<QPair<QString, QString>>{{"Save file success." + out, out}}));
        // Nothing known vouches for the first read (a header checksum that
        // agrees does not): it is read twice.
        const int passes = 2;
        // Progress runs over both reads: the bar does not start again.
        const int total = passes * size;
        QList<QPair<int, int>> progress{{1, total}};
        const int step = progressStep(console);
        for (int pass = 0; pass < passes; ++pass) {
            for (int offset = 0; offset < size; offset += step)
                progress << qMakePair(pass * size + offset, total);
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
            // Below the largest ROM, the window past a dump of a power-of-two
            // size is sampled once: the ROM's start again, so the sizes agree.
            if ((size & (size - 1)) == 0 && size < profileOf(console).largestRomSize())
                paging << qMakePair(0xFFFFu, uint16_t(size / step));
            QCOMPARE(busWrites(dumper.emulator), paging);
            QCOMPARE(run.result.trust.level, Level::NotVerified);
        }
    }

    // Cartridges with mappers come out whole with the size Info finds (auto):
    // a 5 MiB Mega Drive cartridge on the 315-5779 (above 4 MiB the window is
    // not the cartridge), a 256 KiB Codemasters cartridge found by its header
    // or chosen by hand on one without it, and a 4 MiB cartridge whose save
    // RAM was left mapped over its ROM. Afterwards the cartridge shows its
    // power-on mapping to a plain read.
    void mappedCartridgesDumpWhole_data()
    {
        QTest::addColumn<QString>("cartridge");
        QTest::addColumn<QString>("asked");   // the request's mapper
        QTest::addColumn<QString>("line");    // Info's and the dump's mapper line
        QTest::newRow("MD 5 MiB, 315-5779") << "ssf2" << "" << "Mapper: Sega 315-5779 (the cartridge asks for it).";
        QTest::newRow("MD 1 MiB, SEGA SSF homebrew")
            << "ssf homebrew" << "" << "Mapper: Sega 315-5779 (the cartridge asks for it).";
        QTest::newRow("SMS 256 KiB, Codemasters header")
            << "codemasters" << "" << "Mapper: Codemasters (the cartridge asks for it).";
        QTest::newRow("SMS 256 KiB, Codemasters chosen") << "codemasters headerless" << "codemasters"
                                                         << "Mapper: Codemasters (chosen).";
        QTest::newRow("MD 4 MiB, save RAM left mapped") << "sram mapped" << "" << "Mapper: none.";
    }

    void mappedCartridgesDumpWhole()
    {
        QFETCH(QString, cartridge);
        QFETCH(QString, asked);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        const bool sms = cartridge.startsWith("codemasters");
        const Console console = sms ? Console::MasterSystem : Console::MegaDrive;
        EmulatorOptions options = emulatorOptions(console);
        std::vector<uint8_t> image;
        if (cartridge == "ssf2") {
            image = testCartridge(console, 5u << 20);
            options.mapper = "ssf2";
        } else if (cartridge == "ssf homebrew") {
            image = testCartridge(console, 1u << 20);
            QVERIFY(setMegaDriveSystemType(image, "SEGA SSF"));
            options.mapper = "ssf2";
        } else if (sms) {
            image = testCartridge(console, 256 * 1024);
            if (cartridge == "codemasters")
                QVERIFY(setCodemastersHeader(image));
            options.mapper = "codemasters";
        } else {
            image = testCartridge(console, 4u << 20);
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
            options.sramBytes = 8192;
            options.sramMapped = true;
        }
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        DumpSession::Request request = dumpRequest(console, dumper.path("dump.rom"), 0);
        request.mapper = asked;
        const Run run = runRequest(session, request);
        QVERIFY2(run.result.outcome == Outcome::Done, qPrintable(run.lines.join('|')));
        QCOMPARE(run.offeredSizes, QList<int>{int(image.size())});
        QVERIFY(fileBytes(dumper.path("dump.rom")) == dumper.imageBytes(image.size()));
        QVERIFY2(run.lines.contains(line), qPrintable(run.lines.join('|')));

        // A plain read sees the power-on mapping.
        if (sms) {
            std::vector<uint8_t> shown(0xC000);
            QCOMPARE(readByteLane(0, shown.data(), 0xC000), 0xC000);
            QVERIFY(std::equal(shown.begin(), shown.begin() + 0x8000, image.begin()));
            QVERIFY(std::equal(shown.begin() + 0x8000, shown.end(), image.begin()));
        } else {
            const uint32_t below = uint32_t(std::min<size_t>(image.size(), 4u << 20));
            std::vector<uint8_t> shown(below);
            QCOMPARE(readDumpFile(0, shown.data(), below), int(below));
            QVERIFY(std::equal(shown.begin(), shown.end(), image.begin()));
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
            options.failAfterReads = md ? 2 : 4;   // the look at the cartridge's mapper comes first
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
        // The result says why, for a front end that shows no log: the
        // failed read or command, or the system's reason the file was not saved.
        if (outcome == Outcome::Failed)
            QCOMPARE(run.result.error, reason);
        if (outcome == Outcome::SaveFailed)
            QVERIFY2(run.result.error.endsWith(": No space left on device"), qPrintable(run.result.error));
        if (outcome == Outcome::Cancelled)
            QCOMPARE(run.result.error, QString());
        if (fault == "cancel")
            QVERIFY(run.progress.size() < size / progressStep(console) + 2);
        checkFileUntouched(out, previous);
    }

    // The read policy: a second read when no known dump vouches for the
    // first (a header checksum that agrees does not: two flips of one data
    // line cancel in its sum), always, or never; a byte that reads
    // differently once is settled by majority, and the dump is saved byte
    // for byte with a line that nothing verifies it.
    void readPolicy_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<DumpWorker::ReadPolicy>("policy");
        QTest::addColumn<bool>("checksumOk");   // the header's checksum matches
        QTest::addColumn<int>("flipOnRead");    // the read that flips a byte; 0: none
        QTest::addColumn<int>("wholeReads");
        QTest::addColumn<bool>("settles");
        using P = DumpWorker::ReadPolicy;
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD checksum agrees, twice") << md << P::WhenNotVerified << true << 0 << 2 << false;
        QTest::newRow("MD checksum differs, twice") << md << P::WhenNotVerified << false << 0 << 2 << false;
        QTest::newRow("MD always") << md << P::Always << true << 0 << 2 << false;
        QTest::newRow("MD never") << md << P::Never << false << 0 << 1 << false;
        // The look at the cartridge's mapper is the first read.
        QTest::newRow("MD a flip settles") << md << P::Always << true << 4 << 2 << true;
        QTest::newRow("SMS checksum agrees, twice") << sms << P::WhenNotVerified << true << 0 << 2 << false;
        QTest::newRow("SMS checksum differs, twice") << sms << P::WhenNotVerified << false << 0 << 2 << false;
        QTest::newRow("SMS a flip settles") << sms << P::Always << true << 6 << 2 << true;
    }

    void readPolicy()
    {
        QFETCH(Console, console);
        QFETCH(DumpWorker::ReadPolicy, policy);
        QFETCH(bool, checksumOk);
        QFETCH(int, flipOnRead);
        QFETCH(int, wholeReads);
        QFETCH(bool, settles);
        REQUIRE_FUSE();
        const int size = console == Console::MegaDrive ? 262144 : 65536;
        std::vector<uint8_t> image = testCartridge(console, size_t(size));
        if (!checksumOk)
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
        QCOMPARE(readStarts(run.progress, size), wholeReads);
        QCOMPARE(run.result.reads, wholeReads);
        QCOMPARE(!run.lines.filter(QRegularExpression("^Unstable reads: 1 bytes in 1 blocks differed; reading them "
                                                     "again\\.$"))
                      .isEmpty(),
                 settles);
        QCOMPARE(run.lines.contains("Settled by majority: 1 bytes."), settles);
        QCOMPARE(run.lines.contains("This dump was settled by majority and nothing verifies it: clean the contacts "
                                    "and dump it again."),
                 settles);
        QCOMPARE(run.result.trust.level, settles || !checksumOk ? Level::Doubtful : Level::NotVerified);
    }

    // The check before saving reads the start again; where it differs and
    // the rest of the ROM was read only once (the read policy "never"), the
    // whole ROM is read again and compared before anything is settled: the
    // flip in the check's read is outvoted, and nothing is settled from
    // three reads of one block alone.
    void aStartThatDiffersReadsTheWholeRomAgain_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("checkRead");   // the DUMP.ROM read of the check before saving
        // The look at the cartridge's mapper, the chunks or banks, the check.
        QTest::newRow("MD") << Console::MegaDrive << 262144 << 4;
        QTest::newRow("SMS") << Console::MasterSystem << 65536 << 6;
    }

    void aStartThatDiffersReadsTheWholeRomAgain()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(int, checkRead);
        REQUIRE_FUSE();
        EmulatorOptions options = emulatorOptions(console);
        options.flipOnRead = checkRead;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size)), options, &error), error.c_str());
        const QString out = dumper.path("checked.rom");
        DumpSession::Request request = dumpRequest(console, out, size);
        request.readPolicy = DumpWorker::ReadPolicy::Never;
        DumpSession session;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY2(run.lines.contains("The start of the ROM reads differently now; reading the whole ROM again."),
                 qPrintable(run.lines.join('|')));
        QCOMPARE(run.result.reads, 2);
        QCOMPARE(readStarts(run.progress, size), 2);
        QVERIFY2(run.lines.filter("Settled by majority").isEmpty(), qPrintable(run.lines.join('|')));
        QVERIFY(fileBytes(out) == dumper.imageBytes(size_t(size)));
        QCOMPARE(run.result.trust.level, Level::NotVerified);
    }

    // A size that disagrees with the size the cartridge shows makes the dump
    // doubtful, with a line that gives both: a dump that repeats itself from
    // a smaller size (the cartridge's mirror), a header that states more
    // (where the window past the dump holds bytes of its own), a Master
    // System window that holds banks of its own past the dump's end. The
    // right size, and a header that overstates, are not doubted.
    void aSizeTheCartridgeDoesNotShowIsDoubtful_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("cartridge");
        QTest::addColumn<int>("dumped");
        QTest::addColumn<bool>("overstated");   // the header states twice the cartridge's size
        QTest::addColumn<QString>("line");      // empty: the sizes agree
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD mirror") << md << 262144 << 524288 << false
                                   << "The cartridge shows 256 KB, but the dump is 512 KB.";
        QTest::newRow("MD header states more") << md << 524288 << 262144 << false
                                               << "The cartridge shows 512 KB, but the dump is 256 KB.";
        QTest::newRow("MD header overstates") << md << 262144 << 262144 << true << QString();
        QTest::newRow("MD right size") << md << 262144 << 262144 << false << QString();
        QTest::newRow("SMS mirror") << sms << 262144 << 524288 << false
                                    << "The cartridge shows 256 KB, but the dump is 512 KB.";
        QTest::newRow("SMS one bank of many") << sms << 262144 << 16384 << false
                                              << "The cartridge shows 256 KB, but the dump is 16 KB.";
        QTest::newRow("SMS header states more") << sms << 262144 << 131072 << false
                                                << "The cartridge shows 256 KB, but the dump is 128 KB.";
        QTest::newRow("SMS right size") << sms << 262144 << 262144 << false << QString();
    }

    void aSizeTheCartridgeDoesNotShowIsDoubtful()
    {
        QFETCH(Console, console);
        QFETCH(int, cartridge);
        QFETCH(int, dumped);
        QFETCH(bool, overstated);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(console, size_t(cartridge));
        if (overstated) {
            // A Mega Drive header's ROM end, big-endian at 0x1A4, and its sum
            // kept right: only the size speaks against the dump.
            const uint32_t end = uint32_t(2 * cartridge - 1);
            for (int i = 0; i < 4; ++i)
                image[0x1A4 + size_t(i)] = uint8_t(end >> (24 - 8 * i));
        }
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, emulatorOptions(console), &error), error.c_str());
        const QString out = dumper.path("sized.rom");
        DumpSession session;
        const Run run = runRequest(session, dumpRequest(console, out, dumped));
        QVERIFY2(run.result.outcome == Outcome::Done, qPrintable(run.lines.join('|')));
        QCOMPARE(fileBytes(out).size(), dumped);
        if (line.isEmpty()) {
            QVERIFY2(run.lines.filter("The cartridge shows").isEmpty(), qPrintable(run.lines.join('|')));
            QCOMPARE(run.result.trust.level, Level::NotVerified);
            return;
        }
        QVERIFY2(run.lines.contains(line), qPrintable(run.lines.join('|')));
        QCOMPARE(run.result.trust.level, Level::Doubtful);
        QVERIFY2(run.result.trust.reasons.contains(line), qPrintable(run.result.trust.reasons.join('|')));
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
            QVERIFY(writeBytes(list, knownDumpsXml(dumper.imageBytes(size_t(size)), "Worn Cart")));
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
            QCOMPARE(run.result.trust.level, Level::Doubtful);
            QVERIFY(fileBytes(out) != dumper.imageBytes(size_t(size)));
            return;
        }
        // Settled after the second read, and again where the last check
        // found the first block reading differently.
        QVERIFY2(!run.lines.filter(QRegularExpression("^Settled by majority: \\d+ bytes\\.$")).isEmpty(),
                 qPrintable(run.lines.join('|')));
        QVERIFY(!run.result.unstable.isEmpty());
        QVERIFY(fileBytes(out) == dumper.imageBytes(size_t(size)));
        QCOMPARE(run.result.trust.level, listed ? Level::Verified : Level::Doubtful);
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
        QVERIFY(writeBytes(list, knownDumpsXml(dumper.imageBytes(size_t(size)), "Synthetic Cart")));
        {
            DumpSession session;
            QString why;
            QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
            const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
            QCOMPARE(run.result.outcome, Outcome::Done);
            QCOMPARE(run.result.trust.level, Level::Verified);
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
        QCOMPARE(unlisted.result.trust.level, Level::NotVerified);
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
        QVERIFY2(lastBeforeMapper(run.lines).startsWith(last), qPrintable(run.lines.join('|')));
        QCOMPARE(run.lines.last(), QStringLiteral("Mapper: %1.").arg(console == Console::MegaDrive ? "none" : "Sega"));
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
    // A Master System header's product code selects the built-in list's
    // entries: one whose size the cartridge shows names it and offers its
    // size, and tells what it holds; one whose size it does not show is not
    // taken, and the cartridge's own size is offered as without a list. Read
    // SRAM takes the RAM's size from the entry.
    void infoByProductCode_data()
    {
        QTest::addColumn<int>("productCode");   // as BCD, low byte first
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("saveSize");   // the identified entry's save RAM; 0: nothing identified
        const QString list = QStringLiteral("built-in: software list 0.251");
        QTest::newRow("in the list, its size")
            << 0x7008 << 262144
            << QStringList{"--Known cartridge [" + list + "]--", "Title: Captain Silver (Europe, Japan)", "Year: 1988",
                           "Publisher: Sega", "Size: 256 KB"}
            << 262144 << -1;
        QTest::newRow("in the list, with save RAM")
            << 0x5500 << 131072
            << QStringList{"--Known cartridge [" + list + "]--", "Title: Monopoly (USA)", "Year: 1988",
                           "Publisher: Sega", "Size: 128 KB", "Save: 8 KiB of battery-backed RAM"}
            << 131072 << 8192;
        QTest::newRow("in the list, another size")
            << 0x7008 << 131072
            << QStringList{"The built-in list [" + list + "] names Captain Silver (Europe, Japan) (256 KB) for this "
                           "cartridge's serial, but the cartridge shows 128 KB: not taken.",
                           "Can not auto detect cartridge information"}
            << 131072 << 0;
    }

    void infoByProductCode()
    {
        QFETCH(int, productCode);
        QFETCH(int, size);
        QFETCH(QStringList, lines);
        QFETCH(int, offered);
        QFETCH(int, saveSize);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(Console::MasterSystem, size_t(size));
        image[0x7FFC] = uint8_t(productCode);
        image[0x7FFD] = uint8_t(productCode >> 8);
        EmulatorOptions options = emulatorOptions(Console::MasterSystem);
        options.sramBytes = 8192;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        QList<QString> titles;
        connect(&session, &DumpSession::identified, this,
                [&titles](const ConsoleProfile *, const QString &title) { titles << title; });
        const Run run = runRequest(session, infoRequest(Console::MasterSystem));
        QCOMPARE(run.result.outcome, Outcome::Done);
        // After the device's lines and before the header's.
        QCOMPARE(run.lines.mid(5, lines.size()), lines);
        QCOMPARE(run.offeredSizes, QList<int>{offered});
        const CartridgeHardware hardware = session.cartridgeHardware(profileOf(Console::MasterSystem));
        QCOMPARE(titles.size(), saveSize != 0 ? 1 : 0);
        if (saveSize == 0) {
            QVERIFY(!hardware.known());
            return;
        }
        QCOMPARE(hardware.mapper, QStringLiteral("sega"));
        if (saveSize < 0)
            return;
        QCOMPARE(hardware.saveType, CartridgeHardware::SaveType::Sram);
        QCOMPARE(int(hardware.saveSize), saveSize);

        // Read SRAM without a size from the user, in a session of its own and
        // named after the cartridge: the Info that names it identifies the
        // cartridge, and its entry gives the size.
        DumpSession fresh;
        DumpSession::Request read = saveRamRequest(Console::MasterSystem, false, QString());
        read.folder = dumper.dir.path();
        const Run readRun = runRequest(fresh, read);
        QCOMPARE(readRun.result.outcome, Outcome::Done);
        QVERIFY2(readRun.lines.contains(
                     QStringLiteral("Save RAM: %1 bytes, as the built-in list knows this cartridge.").arg(saveSize)),
                 qPrintable(readRun.lines.join('|')));
        QCOMPARE(readRun.result.file, dumper.path("Monopoly (USA).srm"));
        QCOMPARE(fileBytes(readRun.result.file).size(), saveSize);
    }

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
        QCOMPARE(lastBeforeMapper(run.lines), QStringLiteral("ROM SIZE set to %1 Kbytes from the cartridge.").arg(kbytes));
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
        QCOMPARE(dump.result.trust.level, Level::Doubtful);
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
        QCOMPARE(lastBeforeMapper(info.lines), line);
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
        QVERIFY(writeBytes(list, knownDumpsXml(dumper.imageBytes(size_t(size)), "Wrong Sum Cart")));
        DumpSession session;
        QString why;
        if (listed)
            QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
        const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.lines.filter("Header checksum: MISMATCH").size(), 1);
        QCOMPARE(run.lines.contains("Header checksum: the known dump carries the same mismatch."), listed);
        QCOMPARE(run.lines.contains("Verified: Wrong Sum Cart [Test Dumps]"), listed);
        QCOMPARE(run.result.trust.level, listed ? Level::Verified : Level::Doubtful);

        // verify judges the saved file alike.
        DumpSession::Request request;
        request.operation = Operation::Verify;
        request.console = &profileOf(console);
        request.file = dumper.path("a.rom");
        QCOMPARE(runRequest(session, request).result.trust.level, listed ? Level::Verified : Level::Doubtful);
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
        QVERIFY(writeBytes(list, knownDumpsXml(dumper.imageBytes(size_t(size)), "Synthetic Cart")));
        // The learned-cartridges file cannot be written: a folder stands in its place.
        QVERIFY(QDir().mkpath(learnedCartridgesPath()));
        DumpSession session;
        QString why;
        QVERIFY2(session.knownDumps().add(list, false, &why), qPrintable(why));
        const Run run = runRequest(session, dumpRequest(console, dumper.path("a.rom"), size));
        QVERIFY(QDir().rmdir(learnedCartridgesPath()));
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.result.trust.level, Level::Verified);
        QVERIFY2(!run.lines.filter(QRegularExpression("^The cartridge could not be remembered for later Info runs: .+"))
                      .isEmpty(),
                 qPrintable(run.lines.join('|')));
    }

    // Read SRAM and Write SRAM on both consoles: the save comes out and goes
    // back byte for byte, the cartridge's own save is kept first, and a ROM
    // dump right after is exact, so the ROM was mapped back. RAM is told
    // from the ROM it would replace, and the ROM's lines are checked, on a
    // first part of each before the rest is read: a save that starts as that
    // ROM does, and a ROM whose first part leaves a data line at one level,
    // go through all the same.
    void saveRam_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("romSize");
        QTest::addColumn<int>("ramBytes");
        QTest::addColumn<int>("askedBytes");   // what the user gives (0: the cartridge tells)
        QTest::addColumn<uint>("like");        // the ROM's byte address the save's first 512 bytes copy (0: none)
        QTest::addColumn<bool>("lowD7");       // D7 is low in the ROM's first 512 bytes
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD 8 KiB, odd bytes") << md << 1048576 << 8192 << 0 << 0u << false;
        QTest::newRow("MD 32 KiB, ROM above 2 MiB") << md << 4194304 << 32768 << 0 << 0u << false;
        QTest::newRow("SMS 8 KiB") << sms << 262144 << 8192 << 0 << 0u << false;
        QTest::newRow("SMS 32 KiB") << sms << 262144 << 32768 << 32768 << 0u << false;
        QTest::newRow("MD, the save starts as the ROM 2 MiB below it") << md << 1048576 << 8192 << 0 << 0x000001u << false;
        QTest::newRow("MD, the save starts as the ROM under it") << md << 4194304 << 8192 << 0 << 0x200001u << false;
        QTest::newRow("SMS, the save starts as the ROM at 0x8000") << sms << 262144 << 8192 << 0 << 0x8000u << false;
        QTest::newRow("SMS, D7 low in the ROM's first 512 bytes") << sms << 262144 << 8192 << 0 << 0u << true;
    }

    void saveRam()
    {
        QFETCH(Console, console);
        QFETCH(int, romSize);
        QFETCH(int, ramBytes);
        QFETCH(int, askedBytes);
        QFETCH(uint, like);
        QFETCH(bool, lowD7);
        REQUIRE_FUSE();
        const bool md = console == Console::MegaDrive;
        std::vector<uint8_t> image = testCartridge(console, size_t(romSize));
        if (md)
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x200001 + 2 * uint32_t(ramBytes) - 2));
        for (size_t i = 0; lowD7 && i < 512; ++i)
            image[i] &= 0x7F;
        QTemporaryDir files;
        QByteArray earlier(ramBytes, '\0');
        for (int i = 0; i < ramBytes; ++i)
            earlier[i] = char((i * 7 + 3) ^ (i >> 8));
        // The Mega Drive's save is on the odd bytes: it copies the ROM's odd bytes.
        for (int i = 0; like != 0 && i < 512; ++i)
            earlier[i] = char(image[like + (md ? 2 * size_t(i) : size_t(i))]);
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

    // A save in a serial EEPROM, on each wiring: placed by the table of
    // EEPROM cartridges (by the header's serial) or by the user's type and
    // size, also where the header declares no save. Read gives the chip's
    // exact contents; Write keeps the old save first, puts the new one on and
    // reads it back equal; a ROM dump right after either is exact.
    void eepromSaves_data()
    {
        QTest::addColumn<QString>("wiring");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("serial");    // the header's serial field; empty: none of the table
        QTest::addColumn<bool>("marked");       // the header marks an EEPROM
        QTest::addColumn<int>("saveType");      // what the user says (SaveType)
        QTest::addColumn<int>("askedBytes");
        const int autoType = int(SaveType::Auto);
        QTest::newRow("Sega 128 B, from the table") << "sega" << 128 << "GM G-5509 -00" << true << autoType << 0;
        QTest::newRow("Sega 256 B, by hand, no mark") << "sega" << 256 << "" << false << int(SaveType::EepromSega) << 256;
        QTest::newRow("Acclaim 256 B, from the table") << "acclaim" << 256 << "GM T-81406 -00" << false << autoType << 0;
        QTest::newRow("EA 128 B, by hand") << "ea" << 128 << "" << true << int(SaveType::EepromEa) << 128;
        QTest::newRow("Codemasters 1 KiB, table's size for the wiring given")
            << "codemasters" << 1024 << "GM T-120096 -00" << true << int(SaveType::EepromCodemasters) << 0;
    }

    void eepromSaves()
    {
        QFETCH(QString, wiring);
        QFETCH(int, bytes);
        QFETCH(QString, serial);
        QFETCH(bool, marked);
        QFETCH(int, saveType);
        QFETCH(int, askedBytes);
        REQUIRE_FUSE();
        constexpr int romSize = 524288;
        std::vector<uint8_t> image = testCartridge(Console::MegaDrive, romSize);
        const QByteArray serialField = serial.toLatin1().leftJustified(14, ' ');
        std::copy(serialField.begin(), serialField.end(), image.begin() + 0x180);
        if (marked)
            QVERIFY(setMegaDriveRamField(image, 0xE8, 0x200001, 0x200001));
        QTemporaryDir files;
        const QByteArray earlier = savePattern(bytes, 5);
        const QString chipFile = files.filePath("eeprom.bin");
        QVERIFY(writeBytes(chipFile, earlier));
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.eeprom = wiring.toStdString();
        options.eepromBytes = bytes;
        options.sramPath = chipFile.toStdString();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());

        DumpSession session;
        DumpSession::Request read = saveRamRequest(Console::MegaDrive, false, dumper.path("game.srm"));
        read.saveType = SaveType(saveType);
        read.ramSize = askedBytes;
        const Run readRun = runRequest(session, read);
        QVERIFY2(readRun.result.outcome == Outcome::Done, qPrintable(readRun.lines.join('|')));
        QCOMPARE(fileBytes(read.file), earlier);
        QVERIFY2(hasLineStarting(readRun.lines, QStringLiteral("Save: a serial EEPROM of %1 bytes").arg(bytes)),
                 qPrintable(readRun.lines.join('|')));
        // Progress went by bytes, to the chip's size.
        QVERIFY(readRun.progress.contains(qMakePair(bytes, bytes)));

        const QByteArray next = savePattern(bytes, 9);
        const QString nextFile = dumper.path("next.srm");
        QVERIFY(writeBytes(nextFile, next));
        DumpSession::Request write = read;
        write.operation = Operation::WriteSave;
        write.file = nextFile;
        const Run writeRun = runRequest(session, write);
        QVERIFY2(writeRun.result.outcome == Outcome::Done, qPrintable(writeRun.lines.join('|')));
        QCOMPARE(dumper.saveRam(), next);
        const QStringList backups = QDir(DumpSession::savesFolder()).entryList({"*.srm"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileBytes(QDir(DumpSession::savesFolder()).filePath(backups.first())), earlier);

        const QString rom = dumper.path("after.rom");
        QCOMPARE(runRequest(session, dumpRequest(Console::MegaDrive, rom, romSize)).result.outcome, Outcome::Done);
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
        QTest::newRow("MD serial EEPROM nobody placed")
            << md << "eeprom" << true
            << "This cartridge keeps its save in a serial EEPROM that this client cannot place. Choose its wiring "
               "(Sega, Acclaim, EA or Codemasters) and its size (128 B, 256 B, 1 KiB, 2 KiB or 8 KiB): RAM TYPE and "
               "RAM SIZE in the window, --save-type and --ram-size on the command line.";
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

    // A save that reads differently twice is read again and settled by
    // majority, as a ROM's blocks are: saved (or backed up before a write)
    // with "Settled by majority: N bytes." in the log and its report. One
    // that does not settle in eight reads saves nothing, and a write keeps
    // no backup and writes nothing. The contacts are worn on the save's
    // bytes alone, the ROM reads true.
    void saveRamSettledByMajority_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("dataLine");      // a flaky data line
        QTest::addColumn<int>("addressLine");   // a flaky address line (-1: none)
        QTest::addColumn<double>("rate");       // their faults per byte per read
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("settles");
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        QTest::newRow("MD, a few bytes flip") << md << 3 << -1 << 0.001 << false << true;
        QTest::newRow("SMS, a few bytes flip") << sms << 5 << -1 << 0.001 << false << true;
        QTest::newRow("MD, a few bytes flip, write") << md << 0 << -1 << 0.001 << true << true;
        QTest::newRow("SMS, a few bytes flip, write") << sms << 7 << -1 << 0.001 << true << true;
        // A byte then reads as four values, none in more than half the reads.
        QTest::newRow("MD, most bytes read anything") << md << 3 << 5 << 0.5 << false << false;
        QTest::newRow("SMS, most bytes read anything") << sms << 5 << 4 << 0.5 << false << false;
        QTest::newRow("MD, most bytes read anything, write") << md << 0 << 7 << 0.5 << true << false;
        QTest::newRow("SMS, most bytes read anything, write") << sms << 7 << 2 << 0.5 << true << false;
    }

    void saveRamSettledByMajority()
    {
        QFETCH(Console, console);
        QFETCH(int, dataLine);
        QFETCH(int, addressLine);
        QFETCH(double, rate);
        QFETCH(bool, write);
        QFETCH(bool, settles);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(console, 524288);
        if (console == Console::MegaDrive)
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
        QTemporaryDir files;
        const QByteArray earlier = savePattern(8192, 3);
        const QString sramFile = files.filePath("sram.bin");
        QVERIFY(writeBytes(sramFile, earlier));
        EmulatorOptions options = emulatorOptions(console);
        options.sramBytes = 8192;
        options.sramPath = sramFile.toStdString();
        options.flakyDataLine = dataLine;
        options.flakyAddressLine = addressLine;
        options.flakyRate = rate;
        options.faultsOnSaveOnly = true;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QString file = dumper.path("save.srm");
        const QByteArray next = savePattern(8192, 5);
        if (write)
            QVERIFY(writeBytes(file, next));
        DumpSession session;
        DumpSession::Request request = saveRamRequest(console, write, file);
        request.writeReport = true;
        const Run run = runRequest(session, request);
        const QStringList settled = run.lines.filter(QRegularExpression("^Settled by majority: [1-9][0-9]* bytes\\.$"));
        if (!settles) {
            QCOMPARE(run.result.outcome, Outcome::Failed);
            QVERIFY2(!run.lines.filter(QRegularExpression(
                                           "^The save RAM reads differently between two reads at offset 0x[0-9a-f]+\\.$"))
                          .isEmpty(),
                     qPrintable(run.lines.join('|')));
            QVERIFY2(settled.isEmpty(), qPrintable(run.lines.join('|')));
            QCOMPARE(run.lines.last(), QStringLiteral(">Operation failure."));
            QCOMPARE(dumper.saveRam(), earlier);
            if (write)
                QCOMPARE(fileBytes(file), next);
            else
                QVERIFY(!QFile::exists(file));
            QVERIFY(QDir(DumpSession::savesFolder()).entryList(QDir::Files).isEmpty());
            return;
        }
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.lines.last(), QStringLiteral(">Success!"));
        if (write) {
            // The cartridge's save, settled, is backed up; the new one is
            // written, and its read back settled too where it read unstably.
            QVERIFY2(!settled.isEmpty(), qPrintable(run.lines.join('|')));
            const QStringList backups = QDir(DumpSession::savesFolder()).entryList({"*.srm"}, QDir::Files);
            QCOMPARE(backups.size(), 1);
            QCOMPARE(fileBytes(QDir(DumpSession::savesFolder()).filePath(backups.first())), earlier);
            QCOMPARE(dumper.saveRam(), next);
            return;
        }
        QCOMPARE(settled.size(), 1);
        QCOMPARE(fileBytes(file), earlier);
        const QMultiMap<QString, QString> report = reportLines(file + ".txt");
        QCOMPARE(report.value("Reads agreed"), QString("no"));
        QCOMPARE("Settled by majority: " + report.value("Settled by majority") + ".", settled.first());
        const int reads = report.value("Whole reads").toInt();
        QVERIFY2(reads >= 4 && reads <= 8, qPrintable(report.value("Whole reads")));
    }

    // A save whose one read has a byte wrong settles in four reads: the
    // other three agree on it.
    void saveRamOneReadWrong()
    {
        REQUIRE_FUSE();
        // RAM on both lanes: whatever byte of the read flips is a RAM byte.
        std::vector<uint8_t> image = testCartridge(Console::MegaDrive, 1048576);
        QVERIFY(setMegaDriveRamField(image, 0xE0, 0x200000, 0x201FFF));
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.sramBytes = 8192;
        // The ROM's start, the header, then (as far as the window reaches)
        // the window beside the RAM's range and 2 MiB below it: the fifth
        // read is one of the RAM's two, which then differ.
        options.flipOnRead = 5;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;
        DumpSession::Request request;
        request.operation = Operation::ReadSave;
        request.console = &profileOf(Console::MegaDrive);
        request.file = dumper.path("save.srm");
        request.writeReport = true;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY2(run.lines.contains("Settled by majority: 1 bytes."), qPrintable(run.lines.join('|')));
        QCOMPARE(fileBytes(request.file), dumper.saveRam());
        const QMultiMap<QString, QString> report = reportLines(request.file + ".txt");
        QCOMPARE(report.value("Whole reads"), QString("4"));
        QCOMPARE(report.value("Settled by majority"), QString("1 bytes"));
    }

    // A data line stuck at one level reads the save wrong, and the same wrong
    // way twice, so the two reads agree: the start of the ROM names the line
    // first, and then nothing is sent to the cartridge at all, no file is
    // saved and no backup is kept.
    void saveRamThroughAStuckLine_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("line");    // the stuck data line; -1: no ROM answers (every byte 0xFF)
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("lines");   // the refusal, in order
        const QString why = "A data line reads at one level in every byte of the cartridge's ROM, and would read the "
                            "save wrong too. Nothing was read from or written to its save RAM.";
        const QString clean = "Clean the cartridge's contacts and dump again.";
        const Console md = Console::MegaDrive;
        const Console sms = Console::MasterSystem;
        for (bool write : {false, true}) {
            const char *job = write ? "write" : "read";
            QTest::addRow("MD D6 at 1, %s", job)
                << md << write << 6 << 1 << QStringList{why, "Suspect line: D6 (1 in every word of the ROM).", clean};
            QTest::addRow("SMS D6 at 1, %s", job)
                << sms << write << 6 << 1 << QStringList{why, "Suspect line: D6 (1 in every byte of the ROM).", clean};
        }
        QTest::newRow("MD D12 at 0, the lane beside the RAM's")
            << md << false << 12 << 0 << QStringList{why, "Suspect line: D12 (0 in every word of the ROM).", clean};
        QTest::newRow("SMS, no ROM answers") << sms << false << -1 << 0
                                             << QStringList{"The cartridge's ROM reads 0xFF in every byte: no cartridge "
                                                            "answers. Nothing was read from or written to its save RAM."};
    }

    void saveRamThroughAStuckLine()
    {
        QFETCH(Console, console);
        QFETCH(bool, write);
        QFETCH(int, line);
        QFETCH(int, level);
        QFETCH(QStringList, lines);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = line >= 0 ? testCartridge(console, 524288) : std::vector<uint8_t>(524288, 0xFF);
        if (console == Console::MegaDrive && line >= 0)
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
        QTemporaryDir files;
        const QByteArray earlier = savePattern(8192, 3);
        const QString sramFile = files.filePath("sram.bin");
        QVERIFY(writeBytes(sramFile, earlier));
        EmulatorOptions options = emulatorOptions(console);
        options.sramBytes = 8192;
        options.sramPath = sramFile.toStdString();
        options.stuckDataLine = line;
        options.stuckLevel = level;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QString file = dumper.path("save.srm");
        const QByteArray next = savePattern(8192, 5);
        if (write)
            QVERIFY(writeBytes(file, next));

        DumpSession session;
        const Run run = runRequest(session, saveRamRequest(console, write, file));
        QCOMPARE(run.result.outcome, Outcome::Failed);
        const int at = run.lines.indexOf(lines.first());
        QVERIFY2(at >= 0, qPrintable(run.lines.join('|')));
        QCOMPARE(run.lines.mid(at), lines + QStringList{">Operation failure."});
        QCOMPARE(dumper.emulator.commands().size(), size_t(0));
        QCOMPARE(dumper.saveRam(), earlier);
        if (write)
            QCOMPARE(fileBytes(file), next);
        else
            QVERIFY(!QFile::exists(file));
        QVERIFY(QDir(DumpSession::savesFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(run.lines.filter("Backed up").isEmpty());
    }

    // A Mega Drive header may declare save RAM that is not on the board, or
    // state less ROM than the cartridge has, under which the RAM shows only
    // through 0xA130F1. What the cartridge shows decides, by reads alone:
    // whether it has ROM of its own above 2 MiB (then the register is set,
    // and the RAM's range must read otherwise than with the ROM mapped), and
    // whether the range repeats the ROM 2 MiB below. The ROM is mapped back
    // on every path.
    void saveRamAgainstTheHeader_data()
    {
        QTest::addColumn<int>("romSize");
        QTest::addColumn<uint>("headerRomEnd");   // 0: as the cartridge is made
        QTest::addColumn<int>("ramBytes");        // on the cartridge
        QTest::addColumn<QString>("above");       // above 2 MiB: "rom" of its own, "repeat" of what lies below, "open" bus
        QTest::addColumn<bool>("mapped");         // whether 0xA130F1 is set
        QTest::addColumn<QString>("readLine");    // a line of the read; empty: none but the usual
        QTest::addColumn<bool>("readDone");
        QTest::addColumn<QString>("writeLine");   // the start of a line of the write; empty: the save goes on
        const QString replaced = "This cartridge has no save RAM: its range reads as the ROM it would replace, with "
                                 "the RAM mapped in or not.";
        const QString repeated = "This cartridge has no save RAM: its range reads as the ROM 2 MiB below it, repeated.";
        QTest::newRow("4 MiB, RAM declared, none on the board")
            << 4194304 << 0u << 0 << "rom" << true << replaced << false << replaced;
        QTest::newRow("1 MiB, RAM declared, none: the ROM repeats above 2 MiB")
            << 4194304 << 0xFFFFFu << 0 << "repeat" << false << repeated << false << repeated;
        // Open bus reads as a RAM that holds no save yet: saved, and told; a
        // write's read-back finds that no RAM took it.
        QTest::newRow("1 MiB, RAM declared, none: open bus above the ROM")
            << 4194304 << 0xFFFFFu << 0 << "open" << false
            << "Every byte of the save RAM reads 0xFF: it holds no save yet, or no RAM answers there." << true
            << "The save RAM reads back differently at offset 0x0; the earlier save is kept in ";
        QTest::newRow("4 MiB with RAM, the header says 2 MiB")
            << 4194304 << 0x1FFFFFu << 8192 << "rom" << true << QString() << true << QString();
        QTest::newRow("4 MiB with RAM") << 4194304 << 0u << 8192 << "rom" << true << QString() << true << QString();
    }

    void saveRamAgainstTheHeader()
    {
        QFETCH(int, romSize);
        QFETCH(uint, headerRomEnd);
        QFETCH(int, ramBytes);
        QFETCH(QString, above);
        QFETCH(bool, mapped);
        QFETCH(QString, readLine);
        QFETCH(bool, readDone);
        QFETCH(QString, writeLine);
        REQUIRE_FUSE();
        const Console md = Console::MegaDrive;
        // The cartridge's whole area as the dumper shows it: a smaller ROM
        // repeats above itself where its upper address lines are not wired,
        // or leaves open bus there.
        std::vector<uint8_t> rom = testCartridge(md, above == "rom" ? size_t(romSize) : 1048576);
        QVERIFY(setMegaDriveRamField(rom, 0xF8, 0x200001, 0x203FFF));
        if (headerRomEnd != 0) {
            for (int i = 0; i < 4; ++i)
                rom[size_t(0x1A4 + i)] = uint8_t(headerRomEnd >> (24 - 8 * i));
        }
        std::vector<uint8_t> image = rom;
        image.resize(size_t(romSize), 0xFF);
        for (size_t at = rom.size(); above == "repeat" && at < image.size(); at += rom.size())
            std::copy(rom.begin(), rom.end(), image.begin() + std::ptrdiff_t(at));
        QTemporaryDir files;
        const QByteArray earlier = savePattern(8192, 3);
        EmulatorOptions options = emulatorOptions(md);
        options.sramBytes = ramBytes;
        if (ramBytes > 0) {
            options.sramPath = files.filePath("sram.bin").toStdString();
            QVERIFY(writeBytes(files.filePath("sram.bin"), earlier));
        }
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        DumpSession session;

        const QString file = dumper.path("game.srm");
        const Run read = runRequest(session, saveRamRequest(md, false, file));
        QVERIFY(romMappedBack(dumper.emulator, md));
        // Reading sends nothing but the mapping register's writes, where it maps.
        const QList<QPair<uint32_t, uint16_t>> sent = busWrites(dumper.emulator);
        QCOMPARE(sent.isEmpty(), !mapped);
        for (const auto &write : sent)
            QCOMPARE(write.first, uint32_t(0xA130F0 / 2));
        if (!readLine.isEmpty())
            QVERIFY2(read.lines.contains(readLine), qPrintable(read.lines.join('|')));
        if (readDone) {
            QCOMPARE(read.result.outcome, Outcome::Done);
            QCOMPARE(fileBytes(file), ramBytes > 0 ? earlier : QByteArray(8192, '\xFF'));
        } else {
            QCOMPARE(read.result.outcome, Outcome::Failed);
            QVERIFY(!QFile::exists(file));
        }

        const QByteArray next = savePattern(8192, 9);
        const QString nextFile = dumper.path("next.srm");
        QVERIFY(writeBytes(nextFile, next));
        const Run write = runRequest(session, saveRamRequest(md, true, nextFile));
        QVERIFY(romMappedBack(dumper.emulator, md));
        const QStringList backups = QDir(DumpSession::savesFolder()).entryList({"*.srm"}, QDir::Files);
        if (writeLine.isEmpty()) {
            QCOMPARE(write.result.outcome, Outcome::Done);
            QCOMPARE(dumper.saveRam(), next);
            QCOMPARE(backups.size(), 1);
            QCOMPARE(fileBytes(QDir(DumpSession::savesFolder()).filePath(backups.first())), earlier);
        } else {
            QCOMPARE(write.result.outcome, Outcome::Failed);
            QVERIFY2(hasLineStarting(write.lines, writeLine), qPrintable(write.lines.join('|')));
            // Refused before a byte was written: no backup was claimed either.
            if (writeLine.startsWith("This cartridge has no save RAM")) {
                QVERIFY(backups.isEmpty());
                QVERIFY(write.lines.filter("Backed up").isEmpty());
            }
        }
    }

    // The stall watchdog times each command, not the whole write: a write
    // that runs longer than the stall timeout while the dumper answers every
    // command is never called stalled, and a Cancel ends it through the
    // worker's own lines, with the ROM mapped back. A dumper that stops
    // answering mid-write is still called stalled, and given up on Cancel.
    void longSaveRamWrite_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<QString>("how");   // "whole", "cancel", "hang"
        for (const QString how : {"whole", "cancel", "hang"}) {
            QTest::addRow("MD, %s", qPrintable(how)) << Console::MegaDrive << how;
            QTest::addRow("SMS, %s", qPrintable(how)) << Console::MasterSystem << how;
        }
    }

    void longSaveRamWrite()
    {
        QFETCH(Console, console);
        QFETCH(QString, how);
        REQUIRE_FUSE();
        // Far shorter than the write of 8 KiB, one command per byte, takes.
        struct ShortStallTimeout {
            const int kept = WorkerThread::stallTimeout();
            ShortStallTimeout() { WorkerThread::setStallTimeout(500); }
            ~ShortStallTimeout() { WorkerThread::setStallTimeout(kept); }
        } shortTimeout;
        const int size = 8192;
        std::vector<uint8_t> image = testCartridge(console, 524288);
        if (console == Console::MegaDrive)
            QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
        QTemporaryDir files;
        const QByteArray earlier = savePattern(size, 3);
        const QString sramFile = files.filePath("sram.bin");
        QVERIFY(writeBytes(sramFile, earlier));
        EmulatorOptions options = emulatorOptions(console);
        options.sramBytes = size;
        options.sramPath = sramFile.toStdString();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QByteArray next = savePattern(size, 9);
        const QString file = dumper.path("next.srm");
        QVERIFY(writeBytes(file, next));

        DumpSession session;
        const QString stalled = QStringLiteral("The dumper is not answering.");
        const auto written = [](const Run &run) { return run.progress.isEmpty() ? 0 : run.progress.last().first; };
        const Run run = runRequest(session, saveRamRequest(console, true, file), [&](Recorder &recorder) {
            if (how == "cancel") {
                QTRY_VERIFY_WITH_TIMEOUT(written(recorder.run) >= size / 2, 120000);
                session.cancel();
            } else if (how == "hang") {
                QTRY_VERIFY_WITH_TIMEOUT(written(recorder.run) >= size / 8, 120000);
                dumper.emulator.suspend();
                QTRY_VERIFY_WITH_TIMEOUT(recorder.run.lines.contains(stalled), 20000);
                session.cancel();
                QVERIFY(recorder.run.ended);
                dumper.emulator.resume();
            }
        });
        const QString backup =
            QDir(DumpSession::savesFolder()).filePath(QDir(DumpSession::savesFolder()).entryList({"*.srm"}).value(0));
        QCOMPARE(fileBytes(backup), earlier);
        if (how == "hang") {
            QCOMPARE(run.result.outcome, Outcome::Cancelled);
            const int at = run.lines.indexOf("Save RAM operation cancelled.");
            QVERIFY2(at >= 0, qPrintable(run.lines.join('|')));
            QCOMPARE(run.lines.mid(at, 3), QStringList({"Save RAM operation cancelled.", ">Operation failure.",
                                                        "No new operation can start until the dumper answers."}));
            QTRY_VERIFY_WITH_TIMEOUT(!session.isBusy(), 60000);
            QVERIFY(romMappedBack(dumper.emulator, console));
            return;
        }
        QVERIFY2(!run.lines.contains(stalled), qPrintable(run.lines.join('|')));
        QVERIFY(romMappedBack(dumper.emulator, console));
        const QByteArray ram = dumper.saveRam();
        if (how == "whole") {
            QCOMPARE(run.result.outcome, Outcome::Done);
            QCOMPARE(ram, next);
            QCOMPARE(run.lines.last(), QStringLiteral(">Success!"));
            return;
        }
        QCOMPARE(run.result.outcome, Outcome::Cancelled);
        QCOMPARE(run.lines.mid(run.lines.size() - 3),
                 QStringList({"Write SRAM cancelled; the save RAM may be written in part.",
                              "The earlier save is kept in " + backup, ">Operation failure."}));
        // Written in part: the new save up to where the Cancel came, the
        // earlier one after it.
        int cut = 0;
        while (cut < size && ram[cut] == next[cut])
            ++cut;
        QVERIFY2(cut >= size / 2 && cut < size, qPrintable(QString::number(cut)));
        QCOMPARE(ram.mid(cut), earlier.mid(cut));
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
        const int told = run.lines.indexOf(QRegularExpression("^Save file error.*"));
        QCOMPARE(run.lines.value(told), "Save file error." + out);
        // The reason on the next line is the result's error too.
        QVERIFY2(!run.result.error.isEmpty() && run.lines.value(told + 1) == run.result.error,
                 qPrintable(run.result.error));
        QCOMPARE(run.lines.last(), QStringLiteral(">Operation failure."));
        QVERIFY(run.lines.filter("Reading data from ROM").isEmpty());
        // Nothing of the cartridge was read for the dump.
        for (const RecordedDumpRead &read : dumper.emulator.dumpReads())
            QVERIFY(read.length <= 32768);
        QVERIFY(target != "dangling" || dumper.emulator.dumpReads().empty());
    }

    // Only a regular file is ever replaced: a FIFO in the place of the file,
    // or of its report, refuses the dump before the cartridge is read, even
    // where the file may be replaced, and stays a FIFO. Without a report its
    // place is not looked at.
    void nonRegularDestination_data()
    {
        QTest::addColumn<QString>("fifo");   // what is a FIFO: "file" or "report"
        QTest::addColumn<bool>("writeReport");
        QTest::newRow("the file") << "file" << true;
        QTest::newRow("the report's place") << "report" << true;
        QTest::newRow("the report's place, no report") << "report" << false;
    }

    void nonRegularDestination()
    {
        QFETCH(QString, fifo);
        QFETCH(bool, writeReport);
        REQUIRE_FUSE();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(Console::MegaDrive, 131072), emulatorOptions(Console::MegaDrive), &error),
                 error.c_str());
        const QString out = dumper.path("out.md");
        const QString fifoPath = fifo == "file" ? out : out + ".txt";
        QCOMPARE(mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
        DumpSession::Request request = dumpRequest(Console::MegaDrive, out, 131072);
        request.writeReport = writeReport;
        DumpSession session;
        const Run run = runRequest(session, request);
        struct stat info;
        QCOMPARE(lstat(QFile::encodeName(fifoPath).constData(), &info), 0);
        QVERIFY2(S_ISFIFO(info.st_mode), "the FIFO was replaced");
        if (!writeReport) {
            QCOMPARE(run.result.outcome, Outcome::Done);
            QVERIFY(fileBytes(out) == dumper.imageBytes(131072));
            return;
        }
        QCOMPARE(run.result.outcome, Outcome::SaveFailed);
        QCOMPARE(run.lines, QStringList({"Save file error." + out,
                                         "cannot save to " + fifoPath + ": it is a FIFO, not a regular file",
                                         ">Operation failure."}));
        QVERIFY(dumper.emulator.dumpReads().empty());
        QCOMPARE(QDir(dumper.path(".")).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList({"cartridge.bin", QFileInfo(fifoPath).fileName()}));
    }

    // A file that replaces an earlier one takes the earlier one's report with
    // it: the report is removed once the file is saved, whatever becomes of
    // a new one, and the log says so. A new report takes its place where one
    // can be written; one that cannot be removed is told to be stale.
    void replacedFileTakesItsReport_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("report");   // "written", "none", "fails" or "stuck"
        QTest::newRow("dump, report written") << Operation::Dump << "written";
        QTest::newRow("dump, no report") << Operation::Dump << "none";
        QTest::newRow("dump, report cannot be written") << Operation::Dump << "fails";
        QTest::newRow("dump, earlier report cannot be removed") << Operation::Dump << "stuck";
        QTest::newRow("Read SRAM, no report") << Operation::ReadSave << "none";
        QTest::newRow("Read SRAM, report cannot be written") << Operation::ReadSave << "fails";
    }

    void replacedFileTakesItsReport()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, report);
        REQUIRE_FUSE();
        const bool dump = operation == Operation::Dump;
        std::vector<uint8_t> image = testCartridge(Console::MegaDrive, 131072);
        QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x200001 + 2 * 8192 - 2));
        EmulatorOptions options = emulatorOptions(Console::MegaDrive);
        options.sramBytes = 8192;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        const QString file = dumper.path(dump ? "game.md" : "game.srm");
        const QString reportPath = file + ".txt";
        const QByteArray earlierReport("[File]\nCRC-32: 12345678\n");
        QVERIFY(writeBytes(file, "the earlier file"));
        QVERIFY(writeBytes(reportPath, earlierReport));

        DumpSession::Request request = dumpRequest(Console::MegaDrive, file, 131072);
        request.operation = operation;
        request.writeReport = report != "none";
        DumpSession session;
        // "fails": from the moment the file is saved, no file of this process
        // may grow past 100 bytes, as on a disk that is full.
        rlimit unlimited{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        const auto limitFileSize = [unlimited](rlim_t bytes) {
            rlimit limit = unlimited;
            limit.rlim_cur = std::min(bytes, unlimited.rlim_cur);
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const std::unique_ptr<void, std::function<void(void *)>> restore(&session, [&](void *) {
            setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, oldHandler);
        });
        if (report == "fails") {
            // Told on the worker's thread, before it goes on to the report.
            const auto onSaved = [&](const QString &, int, uint) { limitFileSize(100); };
            WorkerThread *worker = session.worker(profileOf(Console::MegaDrive), operation);
            if (dump)
                connect(static_cast<DumpWorker *>(worker), &DumpWorker::saved, worker, onSaved, Qt::DirectConnection);
            else
                connect(static_cast<SaveRamWorker *>(worker), &SaveRamWorker::saved, worker, onSaved,
                        Qt::DirectConnection);
        }
        // "stuck": the earlier report is a mount point (bound onto itself),
        // which can be neither removed nor renamed over.
        const QByteArray stuck = QFile::encodeName(reportPath);
        if (report == "stuck" && mount(stuck.constData(), stuck.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("a file cannot be bound onto itself here (needs root)");
        const std::unique_ptr<void, std::function<void(void *)>> unmount(
            report == "stuck" ? &session : nullptr, [&](void *) { umount2(stuck.constData(), MNT_DETACH); });

        const Run run = runRequest(session, request);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        QCOMPARE(run.result.outcome, Outcome::Done);
        QVERIFY(fileBytes(file) != "the earlier file");
        const QString removed = "Removed the earlier report: " + reportPath;
        const QStringList lines = run.lines.filter(QRegularExpression("report"));
        if (report == "written") {
            // The new report takes the earlier one's place: nothing to tell.
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('|')));
            QCOMPARE(run.result.report, reportPath);
            checkReportHashes(reportPath, fileBytes(file), QFileInfo(file).fileName());
        } else if (report == "none") {
            QCOMPARE(lines, QStringList{removed});
            QVERIFY(!QFile::exists(reportPath));
        } else if (report == "fails") {
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.first().startsWith("The report could not be saved: cannot write " + reportPath),
                     qPrintable(lines.first()));
            QCOMPARE(lines.last(), removed);
            QVERIFY(!QFile::exists(reportPath));
            QVERIFY(run.result.report.isEmpty());
        } else {
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.first().startsWith("The report could not be saved: "), qPrintable(lines.first()));
            QVERIFY2(QRegularExpression("^The earlier report could not be removed \\(.+\\); it is stale and does not "
                                        "match this file: " + QRegularExpression::escape(reportPath) + "$")
                         .match(lines.last())
                         .hasMatch(),
                     qPrintable(lines.last()));
            QCOMPARE(fileBytes(reportPath), earlierReport);
        }
        QCOMPARE(run.lines.last(), QStringLiteral(">Success!"));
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

    // A dump or a save to a descriptor the front end gives (its standard
    // output): the bytes whole, no report, nothing named after the
    // cartridge; a descriptor that takes no more fails the save, with why.
    void toADescriptor_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("closed");
        QTest::newRow("dump") << false << false;
        QTest::newRow("read-save") << true << false;
        QTest::newRow("dump, the reader gone") << false << true;
    }

    void toADescriptor()
    {
        QFETCH(bool, save);
        QFETCH(bool, closed);
        REQUIRE_FUSE();
        // A write to a pipe whose reader has gone fails, as in harix-dump.
        std::signal(SIGPIPE, SIG_IGN);
        const Console console = Console::MegaDrive;
        EmulatorOptions options = emulatorOptions(console);
        const QByteArray ram = savePattern(8192, 3);
        EmulatedDumper dumper;
        QVERIFY(writeBytes(dumper.path("sram.bin"), ram));
        options.sramBytes = 8192;
        options.sramPath = dumper.path("sram.bin").toStdString();
        std::vector<uint8_t> image = testCartridge(console, 131072);
        QVERIFY(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        QTemporaryFile out;
        QVERIFY(out.open());
        int pipeEnds[2] = {-1, -1};
        if (closed) {
            QCOMPARE(::pipe(pipeEnds), 0);
            ::close(pipeEnds[0]);
        }
        const std::unique_ptr<int, void (*)(int *)> writeEnd(closed ? &pipeEnds[1] : nullptr,
                                                           [](int *fd) { ::close(*fd); });
        DumpSession::Request request = save ? saveRamRequest(console, false, "the stream")
                                            : dumpRequest(console, "the stream", 131072);
        request.outputFd = closed ? pipeEnds[1] : out.handle();
        request.writeReport = true;
        DumpSession session;
        const Run run = runRequest(session, request);
        QStringList files = QDir(dumper.dir.path()).entryList(QDir::Files);
        files.removeAll("cartridge.bin");
        QCOMPARE(files, QStringList{"sram.bin"});
        QVERIFY(!QFile::exists("the stream") && !QFile::exists("the stream.txt"));
        if (closed) {
            QCOMPARE(run.result.outcome, Outcome::SaveFailed);
            QVERIFY2(run.result.error.endsWith(": Broken pipe"), qPrintable(run.result.error));
            return;
        }
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(run.result.file, QStringLiteral("the stream"));
        QCOMPARE(run.result.report, QString());
        QVERIFY(fileBytes(out.fileName()) == (save ? ram : dumper.imageBytes(131072)));
    }

    // A file named after the cartridge takes the name template's fields,
    // the CRC-32 once the bytes are read, in the folder asked for.
    void namedFromATemplate()
    {
        REQUIRE_FUSE();
        const Console console = Console::MasterSystem;
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, 131072), emulatorOptions(console), &error), error.c_str());
        QVERIFY(QDir().mkpath(dumper.path("archive")));
        DumpSession::Request request = dumpRequest(console, QString(), 131072);
        request.folder = dumper.path("archive");
        request.nameTemplate = QStringLiteral("{console} {title} {crc32}");
        DumpSession session;
        const Run run = runRequest(session, request);
        QCOMPARE(run.result.outcome, Outcome::Done);
        const QString name = QStringLiteral("sms cartridge %1.sms").arg(crcHex(dumper.imageBytes(131072)));
        QCOMPARE(run.result.file, dumper.path("archive/" + name));
        QCOMPARE(run.savedLines.value(0).second, run.result.file);
        QCOMPARE(QDir(dumper.path("archive")).entryList(QDir::Files), QStringList({name, name + ".txt"}));
    }

    // Two cartridges that share their first 8 KiB ("8 in 1") are told apart
    // by their whole images: the built-in list names each as itself, and an
    // image forced to its CRC-32 is caught by the SHA-1 (the built-in
    // table's CRC alone would have verified it).
    void builtInTableTellsSharedKeysApart_data()
    {
        QTest::addColumn<uint>("wholeCrc");
        QTest::addColumn<QString>("name");
        QTest::newRow("8 in 1 (A)") << 0xFBA94148u << "The Best Game Collection (Korea, 8 in 1 Ver. A)";
        QTest::newRow("8 in 1 (B)") << 0x8333C86Eu << "The Best Game Collection (Korea, 8 in 1 Ver. B)";
    }

    void builtInTableTellsSharedKeysApart()
    {
        QFETCH(uint, wholeCrc);
        QFETCH(QString, name);
        REQUIRE_FUSE();
        // Without a header (its signature lies past the first 8 KiB), so the
        // forced CRC leaves no header checksum to miss.
        std::vector<uint8_t> image = testCartridge(Console::MasterSystem, 262144, 0xC2D1A562);
        image[0x7FF0] = 'X';
        QVERIFY(forceWholeCrc(image, wholeCrc));
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, emulatorOptions(Console::MasterSystem), &error), error.c_str());
        DumpSession session;
        const Run run = runRequest(session, dumpRequest(Console::MasterSystem, dumper.path("out.sms"), 262144));
        QCOMPARE(run.result.outcome, Outcome::Done);
        const QString line = "Not verified: CRC-32 and size match " + name +
                             " [built-in: software list 0.251], but the SHA-1 differs.";
        QCOMPARE(run.lines.mid(run.lines.size() - 2), QStringList({line, ">Success!"}));
        QCOMPARE(run.result.trust.level, Level::Doubtful);
        QVERIFY(run.result.trust.reasons.contains(line));
        // Nothing vouches for the first read: it is read again.
        QCOMPARE(run.result.reads, 2);
    }

    // A learned row under a key that the built-in table knows changes
    // nothing: Info names the table's cartridge with the table's size.
    void tableWinsOverLearnedRows_data()
    {
        QTest::addColumn<Console>("console");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("MD") << Console::MegaDrive << 1048576 << 0x75BDD5A7u << "Gunstar Heroes (USA)";
        QTest::newRow("SMS") << Console::MasterSystem << 262144 << 0x31FE5DBBu << "20 em 1 (Brazil)";
    }

    void tableWinsOverLearnedRows()
    {
        QFETCH(Console, console);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QString, title);
        REQUIRE_FUSE();
        QVERIFY(rememberLearnedCartridge({profileOf(console).key, key, 131072, "Learned Impostor"}));
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(testCartridge(console, size_t(size), key), emulatorOptions(console), &error),
                 error.c_str());
        DumpSession session;
        QSignalSpy identified(&session, &DumpSession::identified);
        const Run info = runRequest(session, infoRequest(console));
        QCOMPARE(info.result.outcome, Outcome::Done);
        QVERIFY2(info.lines.filter("Learned Impostor").isEmpty() && info.lines.filter("(learned)").isEmpty(),
                 qPrintable(info.lines.join('|')));
        QCOMPARE(identified.size(), 1);
        QCOMPARE(identified.first().at(1).toString(), title);
        QCOMPARE(identified.first().at(2).toInt(), size);
        QCOMPARE(info.offeredSizes, QList<int>{size});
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
        QCOMPARE(run.result.trust.level, spoilt ? Level::Doubtful : Level::NotVerified);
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
        QVERIFY(writeBytes(good, knownDumpsXml(dumper.imageBytes(131072), "Listed Cart")));
        QVERIFY(writeBytes(broken, "<datafile><game"));
        saveKnownDumpLists(QStringList{broken, good});
        request.knownDumpFiles.clear();
        request.rememberedKnownDumps = true;
        QSignalSpy leftOut(&session, &DumpSession::knownDumpsLeftOut);
        run = runRequest(session, request);
        saveKnownDumpLists(QStringList{});
        QCOMPARE(run.result.outcome, Outcome::Done);
        QCOMPARE(leftOut.size(), 1);
        QCOMPARE(run.result.trust.level, Level::Verified);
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
    PrivateHome home;
};

HARIX_SHARDED_GUILESS_MAIN(DumpSessionTests)
#include "test_dump_session.moc"
