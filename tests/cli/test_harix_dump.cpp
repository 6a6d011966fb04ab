// harix-dump from the outside: the real program, run as a script or a person
// would run it, against the emulated dumper mounted through FUSE.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include "JsonSchemaCheck.h"
#include "KnownDumpsXml.h"
#include "PrivateHome.h"
#include "ShardedTestMain.h"
#include "core/ClientSettings.h"
#include "core/LearnedCartridges.h"
#include "device/DeviceLock.h"
#include "EmulatedDumper.h"
#include "ReportFile.h"
#include "emulator/EmulatorMount.h"
#include "emulator/SyntheticCartridge.h"

namespace {
constexpr auto kMd = EmulatorOptions::Console::MegaDrive;
constexpr auto kSms = EmulatorOptions::Console::MasterSystem;

struct Result {
    int code = -1;
    QStringList lines;   // stdout, a line each
    QString out;
    QString err;
};

// The emulated dumper with a synthetic cartridge, and harix-dump pointed at
// it with --drive, run from the dumper's folder.
class Rig : public EmulatedDumper {
public:
    QString console;
    // Changes the emulator's options before it starts (a fault, say).
    std::function<void(EmulatorOptions &)> adjust;

    // `edit` changes the synthetic image before it goes in (a header removed,
    // a byte spoilt).
    bool start(EmulatorOptions::Console kind, size_t size, uint32_t key = 0, int64_t rate = 0,
               int64_t failFrom = -1, const std::function<void(std::vector<uint8_t> &)> &edit = {},
               int64_t flipOnRead = 0)
    {
        console = kind == kMd ? "md" : "sms";
        std::vector<uint8_t> cartridge = testCartridge(kind, size, key);
        if (edit)
            edit(cartridge);
        EmulatorOptions o = emulatorOptions(kind);
        o.bytesPerSecond = rate;
        o.failReadsFromOffset = failFrom;
        o.flipOnRead = flipOnRead;
        if (adjust)
            adjust(o);
        std::string error;
        if (!EmulatedDumper::start(cartridge, o, &error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        return true;
    }

    QStringList arguments(const QStringList &more) const
    {
        return QStringList{"--drive", mountPoint(), "--console", console} + more;
    }

    void launch(QProcess &process, const QStringList &more) const
    {
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(HARIX_DUMP_PROGRAM), arguments(more));
    }

    Result run(const QStringList &more) const
    {
        QProcess process;
        launch(process, more);
        return finish(process);
    }

    static Result finish(QProcess &process)
    {
        Result r;
        if (!process.waitForFinished(60000))
            return r;
        r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        r.lines = r.out.split('\n');
        if (!r.lines.isEmpty() && r.lines.last().isEmpty())
            r.lines.removeLast();
        return r;
    }

    // No file but the cartridge image: nothing saved, no temporary file left.
    QStringList savedFiles() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll("cartridge.bin");
        return files;
    }
};

// How a program ended: its exit code, or the signal that ended it; neither
// when it could not be run or did not end.
struct Ending {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// What posix_spawn is to do to the program it starts, undone at the end.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

// Starts harix-dump with `arguments` as `setup` asks; -1 when it cannot.
pid_t spawnHarixDump(const QStringList &arguments, const SpawnSetup &setup)
{
    std::vector<QByteArray> texts{QByteArray(HARIX_DUMP_PROGRAM)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, HARIX_DUMP_PROGRAM, &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits for the program `pid` to end. A thread blocks in waitpid() until it
// does; this one waits for that answer for up to a minute, then kills the
// program, which ends the blocked wait.
Ending waitForEnd(pid_t pid)
{
    int status = 0;
    std::future<pid_t> ended = std::async(std::launch::async, [pid, &status] {
        pid_t reaped;
        do
            reaped = ::waitpid(pid, &status, 0);
        while (reaped < 0 && errno == EINTR);
        return reaped;
    });
    Ending ending;
    if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ::kill(pid, SIGKILL);
        ended.get();
        return ending;
    }
    if (ended.get() != pid)
        return ending;
    ending.exited = WIFEXITED(status);
    ending.code = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

// Runs harix-dump with stdout on a pipe whose reader has gone, as a reader
// like `head -1` leaves it, and SIGPIPE at its default whatever this test
// inherited. The exit code, or 128 + the signal that ended the program
// (as a shell reports it); -1 when it could not be run or did not end.
int runWithStdoutClosed(const QStringList &arguments)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    ::close(fds[0]);
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&setup.actions, fds[1]);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF);
    const pid_t pid = spawnHarixDump(arguments, setup);
    ::close(fds[1]);
    if (pid < 0)
        return -1;
    const Ending ending = waitForEnd(pid);
    return ending.exited ? ending.code : ending.signal ? 128 + ending.signal : -1;
}

const QStringList kDeviceLines{"--Device information--", "Driver label: HARIX", "Device firmware: HX-FW 2.10", "",
                               ""};
const QStringList kMissLines{"Can not auto detect cartridge information",
                             "Please set ROM SIZE by yourself to dump the ROM", "", ""};
}   // namespace

class HarixDumpTests : public QObject {
    Q_OBJECT
private slots:
    // The program and this test read and write the settings and learned
    // cartridges of folders of their own, never the user's.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
    }

    // Each test starts with no remembered list and nothing learned.
    void init()
    {
        saveKnownDumpLists({});
        QFile::remove(learnedCartridgesPath());
    }

    // --mapper reaches the run: a Codemasters cartridge without its header
    // comes out whole at the size Info finds when the mapper is given, and
    // a mapper of the other console is a usage error before anything is
    // read or sent.
    void mapperOption()
    {
        REQUIRE_FUSE();
        Rig rig;
        rig.adjust = [](EmulatorOptions &o) { o.mapper = "codemasters"; };
        QVERIFY(rig.start(kSms, 262144));
        const Result dumped = rig.run({"--no-saved-dats", "--mapper", "codemasters", "dump", "x.sms"});
        QCOMPARE(dumped.code, 0);
        QVERIFY2(dumped.lines.contains("Mapper: Codemasters (chosen)."), qPrintable(dumped.out));
        QVERIFY(fileBytes(rig.path("x.sms")) == rig.imageBytes(262144));
        const size_t commands = rig.emulator.commands().size();
        const Result refused = rig.run({"--mapper", "ssf2", "info"});
        QCOMPARE(refused.code, 2);
        QVERIFY2(refused.err.contains("--mapper ssf2 is no mapper of sms cartridges"), qPrintable(refused.err));
        QCOMPARE(rig.emulator.commands().size(), commands);
    }

    // stdout carries the session's log lines, nothing else: the cartridge's
    // lines (which the session's own tests check) reach it, stderr stays
    // empty, and --json has the header only where Info read one.
    void info_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("cartridgeLine");
        QTest::newRow("MD hit") << false << 1048576 << 0x75BDD5A7u << "Title: Gunstar Heroes (USA)";
        QTest::newRow("MD miss") << false << 131072 << 0u << "ROM SIZE set to 128 Kbytes from the cartridge.";
        QTest::newRow("SMS hit") << true << 262144 << 0x31FE5DBBu << "Find game: 20 em 1 (Brazil)";
        QTest::newRow("SMS miss") << true << 131072 << 0u << "ROM SIZE set to 128 Kbytes from the cartridge.";
    }

    void info()
    {
        QFETCH(bool, sms);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QString, cartridgeLine);
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(sms ? kSms : kMd, size_t(size), key));
        const Result r = rig.run({"info"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.lines.mid(0, kDeviceLines.size()), kDeviceLines);
        QVERIFY2(r.lines.contains(cartridgeLine), qPrintable(r.out));
        QCOMPARE(r.err, QString());
        // A Master System hit sees no header in its 8 KiB: --json has none.
        const QJsonObject o = QJsonDocument::fromJson(rig.run({"--json", "info"}).out.toUtf8()).object();
        QCOMPARE(o["header"].isNull(), sms && key != 0);
    }

    void json()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 1048576, 0x75BDD5A7));
        Result r = rig.run({"--json", "info"});
        QCOMPARE(r.code, 0);
        QJsonParseError parseError;
        QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(o["console"].toString(), QStringLiteral("md"));
        QCOMPARE(o["device"].toObject()["label"].toString(), QStringLiteral("HARIX"));
        QCOMPARE(o["device"].toObject()["firmware"].toString(), QStringLiteral("HX-FW 2.10"));
        QCOMPARE(o["device"].toObject()["path"].toString(), QString::fromStdString(rig.emulator.mountPoint()));
        QCOMPARE(o["cartridge"].toObject()["title"].toString(), QStringLiteral("Gunstar Heroes (USA)"));
        QCOMPARE(o["cartridge"].toObject()["size"].toInt(), 1048576);
        QCOMPARE(o["cartridge"].toObject()["source"].toString(), QStringLiteral("database"));
        for (const char *absent : {"file", "size", "crc32", "error"})
            QVERIFY2(o[absent].isNull(), absent);

        const QString out = rig.path("game.md");
        r = rig.run({"--json", "dump", out});
        QCOMPARE(r.code, 0);
        o = QJsonDocument::fromJson(r.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(o["file"].toString(), out);
        QCOMPARE(o["size"].toInt(), 1048576);
        QCOMPARE(o["crc32"].toString(), crcHex(fileBytes(out)));
        QCOMPARE(o["exit_code"].toInt(), 0);

        // A failure names itself, and unknown facts stay null.
        r = rig.run({"--json", "--size", "128", "dump", out});
        QCOMPARE(r.code, 4);
        o = QJsonDocument::fromJson(r.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(o["error"].toObject()["code"].toString(), QStringLiteral("file-exists"));
        QVERIFY(o["error"].toObject()["message"].toString().contains("--force"));
        QCOMPARE(o["exit_code"].toInt(), 4);
        QVERIFY(o["device"].isNull() && o["file"].isNull());
    }

    void dumps_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("key");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("MD, size from Info") << false << 1048576 << 0x75BDD5A7u << QStringList{"dump", "out.md"}
                                            << "out.md";
        QTest::newRow("MD, named after the title") << false << 1048576 << 0x75BDD5A7u << QStringList{"dump"}
                                                   << "Gunstar Heroes (USA).md";
        QTest::newRow("SMS, size given") << true << 131072 << 0u << QStringList{"--size", "128", "dump", "out.sms"}
                                         << "out.sms";
        QTest::newRow("SMS, not identified") << true << 32768 << 0u << QStringList{"--size", "32", "dump"}
                                             << "cartridge.sms";
    }

    void dumps()
    {
        QFETCH(bool, sms);
        QFETCH(int, size);
        QFETCH(uint, key);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(sms ? kSms : kMd, size_t(size), key));
        const Result r = rig.run(arguments);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QByteArray saved = fileBytes(rig.path(file));
        QVERIFY(saved == rig.imageBytes(size));
        QCOMPARE(r.lines.last(), QString(">Success!"));
        // Beside the dump, its report, and nothing else.
        QCOMPARE(rig.savedFiles(), (QStringList{file, file + ".txt"}));
        checkReportHashes(rig.path(file + ".txt"), saved, file);
        const QMultiMap<QString, QString> report = reportLines(rig.path(file + ".txt"));
        QCOMPARE(report.value("Program"), QString("harix-dump"));
        QCOMPARE(report.value("Version"), QString(HARIX_VERSION));
        QCOMPARE(report.value("Console"), QString(sms ? "Master System" : "Mega Drive"));
        QCOMPARE(report.value("Firmware"), QString("HX-FW 2.10"));
        QVERIFY(QDateTime::fromString(report.value("Date"), Qt::ISODate).isValid());
        // Nothing known vouches for the first read (the header checksum does not).
        QCOMPARE(report.value("Whole reads"), QString("2"));
        QCOMPARE(report.value("Trust"), QString("not-verified"));
        QCOMPARE(report.value("Read policy"), QString("when not verified"));
    }

    // --no-report saves the dump alone; a report that cannot be saved is
    // told and fails neither the dump nor its file.
    void reportOptions()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 131072, 0));
        Result r = rig.run({"--no-report", "--size", "128", "dump", "plain.md"});
        QCOMPARE(r.code, 0);
        QCOMPARE(rig.savedFiles(), QStringList{"plain.md"});
        // A name so long that the report's, four characters more, passes
        // the file system's limit: the report cannot be saved.
        const QString blocked = QString(252, 'b') + ".md";
        r = rig.run({"--size", "128", "dump", blocked});
        QCOMPARE(r.code, 0);
        QVERIFY(fileBytes(rig.path(blocked)) == rig.imageBytes(131072));
        QVERIFY2(!r.lines.filter(QRegularExpression("^The report could not be saved: .+")).isEmpty(), qPrintable(r.out));
        QCOMPARE(r.lines.last(), QString(">Success!"));
    }

    void pagingLeftByAnEarlierRun_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("code");   // 5: the cartridge shows 64 KiB, more than is dumped
        const QStringList dump64{"--size", "64", "dump", "first.sms"};
        QTest::newRow("32 KiB after a 64 KiB dump") << dump64 << 32768 << 5;
        QTest::newRow("48 KiB after Info") << QStringList{"info"} << 49152 << 5;
        QTest::newRow("8 KiB after a 64 KiB dump") << dump64 << 8192 << 5;
    }

    // The dumper keeps its paging from one program run to the next: a
    // small Master System dump in a new process is byte-exact whatever an
    // earlier one left paged in.
    void pagingLeftByAnEarlierRun()
    {
        QFETCH(QStringList, earlier);
        QFETCH(int, size);
        QFETCH(int, code);
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kSms, 65536));
        QCOMPARE(rig.run(earlier).code, 0);
        const Result r = rig.run({"--size", QString::number(size / 1024), "dump", "small.sms"});
        QCOMPARE(r.code, code);
        QVERIFY(fileBytes(rig.path("small.sms")) == rig.imageBytes(size));
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("unknown option") << "" << QStringList{"--bogus", "info"} << 2 << "bogus";
        QTest::newRow("no command") << "" << QStringList{} << 2 << "info, dump, verify, read-save, write-save or help";
        QTest::newRow("unknown command") << "" << QStringList{"erase"} << 2
                                         << "unknown command \"erase\": info, dump, verify, read-save, write-save or help";
        QTest::newRow("size zero") << "" << QStringList{"--size", "0", "dump", "x.md"} << 2 << "--size";
        QTest::newRow("size not a number") << "" << QStringList{"--size", "12k", "dump", "x.md"} << 2 << "--size";
        QTest::newRow("size too large") << "" << QStringList{"--size", "5121", "dump", "x.md"} << 2 << "--size";
        QTest::newRow("size unknown for auto") << "unknown size" << QStringList{"dump", "x.md"} << 2 << "--size";
        QTest::newRow("no dumper") << "no dumper" << QStringList{"info"} << 3 << "no dumper";
        QTest::newRow("dumper in use") << "in use" << QStringList{"--size", "128", "dump", "x.md"} << 3 << "in use";
        // The lock is the dumper's own: a program with runtime and temporary
        // folders of its own (another user, sudo) meets it too.
        QTest::newRow("dumper in use, other runtime folder")
            << "in use elsewhere" << QStringList{"--size", "128", "dump", "x.md"} << 3 << "in use";
        QTest::newRow("blank window, size for auto") << "blank" << QStringList{"dump", "x.md"} << 2 << "--size";
        QTest::newRow("a FIFO as a list") << "fifo" << QStringList{"--dat", "list.fifo", "--size", "128", "dump", "x.md"}
                                         << 2 << "not a regular file";
        QTest::newRow("file exists") << "exists" << QStringList{"--size", "128", "dump", "x.md"} << 4 << "--force";
        // The reason, on stderr, where a script reads it.
        QTest::newRow("folder missing") << "" << QStringList{"--size", "128", "dump", "no/x.md"} << 4
                                        << "harix-dump: cannot create a file in no: No such file or directory";
        QTest::newRow("read error") << "read error" << QStringList{"--size", "128", "dump", "x.md"} << 1
                                    << "harix-dump: the dump failed: Read error at ROM offset 0x";
        QTest::newRow("replaced with --force") << "exists" << QStringList{"--force", "--size", "128", "dump", "x.md"}
                                               << 0 << "";
    }

    void exitCodes()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, stderrHas);
        REQUIRE_FUSE();
        Rig rig;
        if (situation == "unknown size")   // no header, and no repeat within the window: larger than 4 MiB
            QVERIFY(rig.start(kMd, 5242880, 0, 0, -1, [](std::vector<uint8_t> &image) { image[0x100] = 0; }));
        else if (situation == "blank")
            QVERIFY(rig.start(kMd, 131072, 0, 0, -1, [](std::vector<uint8_t> &image) {
                std::fill(image.begin(), image.end(), uint8_t(0xFF));
            }));
        else
            QVERIFY(rig.start(kMd, 131072, 0, 0, situation == "read error" ? 0x10000 : -1));
        const QByteArray earlier("the user's earlier dump");
        if (situation == "exists")
            QVERIFY(writeBytes(rig.path("x.md"), earlier));
        if (situation == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(rig.path("list.fifo")).constData(), 0600), 0);
        std::unique_ptr<DeviceLock> other;
        if (situation.startsWith("in use"))
            other = std::make_unique<DeviceLock>(rig.emulator.mountPoint());
        Result r;
        if (situation == "in use elsewhere") {
            QTemporaryDir elsewhere;
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_RUNTIME_DIR", elsewhere.path());
            environment.insert("TMPDIR", elsewhere.path());
            process.setProcessEnvironment(environment);
            rig.launch(process, arguments);
            r = Rig::finish(process);
        } else if (situation == "no dumper") {
            QTemporaryDir empty;
            QProcess process;
            process.start(QStringLiteral(HARIX_DUMP_PROGRAM), {"--drive", empty.path(), "info"});
            r = Rig::finish(process);
        } else {
            r = rig.run(arguments);
        }
        QCOMPARE(r.code, code);
        if (stderrHas.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        if (code == 0) {
            QVERIFY(fileBytes(rig.path("x.md")) == rig.imageBytes(131072));
        } else {
            QCOMPARE(rig.savedFiles(), situation == "exists" ? QStringList{"x.md"} : QStringList{});
            if (situation == "exists")
                QCOMPARE(fileBytes(rig.path("x.md")), earlier);
        }
    }

    // Ctrl-C or SIGTERM cancels between chunks: nothing saved, nothing left.
    void stopSignals_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("code");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }

    void stopSignals()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, code);
        REQUIRE_FUSE();
        Rig rig;
        // 1 MiB at 200 kB/s: five seconds of reading.
        QVERIFY(rig.start(kMd, 1048576, 0, 200000));
        QProcess process;
        rig.launch(process, {"--size", "1024", "dump", "x.md"});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains("Reading data from ROM to file:") && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        QVERIFY2(out.contains("Reading data from ROM to file:"), out.constData());
        // The signal comes once the dump is reading: the dumper has been asked
        // for more of the ROM than it had been when the dump was announced
        // (Info's reads came before).
        const size_t readsBefore = rig.emulator.dumpReads().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.emulator.dumpReads().size() > readsBefore, 10000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        const Result r = Rig::finish(process);
        QCOMPARE(r.code, code);
        QVERIFY2(r.out.contains("Dump cancelled."), qPrintable(r.out));
        QCOMPARE(rig.savedFiles(), QStringList{});
    }

    // A stop that comes before the program has done anything still ends it
    // with its exit code, never by the signal. The signal is sent the moment
    // the program is started; the program starts with it held back (blocked,
    // as whoever starts a program may leave it), so that it arrives before
    // anything else runs in every one of the runs, not now and then: the
    // program must be ready for it first thing, and then let it in.
    void stopAtTheStart_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("code");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }

    void stopAtTheStart()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SpawnSetup setup;
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        posix_spawnattr_setsigmask(&setup.attributes, &stops);
        posix_spawnattr_setsigdefault(&setup.attributes, &stops);
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Without a stop the program would end at once: no dumper there.
        const QStringList arguments{"--drive", dir.filePath("no-dumper"), "info"};
        for (int run = 0; run < 50; ++run) {
            const pid_t pid = spawnHarixDump(arguments, setup);
            QVERIFY(pid > 0);
            ::kill(pid, signalNumber);
            const Ending ending = waitForEnd(pid);
            QVERIFY2(ending.exited, qPrintable(QStringLiteral("run %1: ended by signal %2").arg(run).arg(ending.signal)));
            QVERIFY2(ending.code == code, qPrintable(QStringLiteral("run %1: exit code %2").arg(run).arg(ending.code)));
        }
    }

    // On a terminal the progress line is drawn on stderr, never stdout, at
    // most ten times a second, and cleared at the end; --quiet draws
    // nothing; a terminal whose TERM takes no escapes (dumb) gets none,
    // blanks clear the line instead. Without a terminal, stderr stays empty
    // (see the dumps above).
    void progressOnATerminal()
    {
        REQUIRE_FUSE();
        Rig rig;
        // 1 MiB of Master System ROM at 1,000,000 bytes/s (two bytes on the
        // bus for each byte of ROM): about two seconds, so speed and time left
        // show, and 64 banks, each reported, faster than the line may be redrawn.
        QVERIFY(rig.start(kSms, 1048576, 0, 1000000));
        for (const QString mode : {"shown", "quiet", "dumb"}) {
            const bool quiet = mode == "quiet";
            QStringList command{QStringLiteral(HARIX_DUMP_PROGRAM)};
            command += rig.arguments({"--size", "1024", "dump", mode + ".sms"});
            if (quiet)
                command.insert(1, "--quiet");
            // script puts stdout and stderr on one terminal: stdout goes to a
            // file instead, so what the terminal shows came from stderr.
            const QString stdoutFile = mode + ".txt";
            QProcess script;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TERM", mode == "dumb" ? "dumb" : "xterm");
            script.setProcessEnvironment(environment);
            script.setWorkingDirectory(rig.dir.path());
            QElapsedTimer clock;
            clock.start();
            script.start("script", {"-qfec", command.join(' ') + " > " + stdoutFile, "/dev/null"});
            const Result r = Rig::finish(script);
            const double seconds = double(clock.elapsed()) / 1000;
            QCOMPARE(r.code, 0);
            const QString out = QString::fromUtf8(fileBytes(rig.path(stdoutFile)));
            QVERIFY2(out.contains(QStringLiteral("Save file success.") + mode + ".sms"), qPrintable(out));
            QVERIFY2(!out.contains('\r') && !out.contains("\033[K") && !out.contains("MiB"), qPrintable(out));
            if (quiet) {
                QCOMPARE(r.out, QString());
                continue;
            }
            // Two whole reads of 1 MiB: nothing known vouches for the first.
            QVERIFY2(r.out.contains(QRegularExpression("\r +\\d+%  \\d+\\.\\d of 2\\.0 MiB")), qPrintable(r.out));
            QVERIFY2(r.out.contains(QRegularExpression("KiB/s  \\d+:\\d\\d left")), qPrintable(r.out));
            if (mode == "dumb") {
                QVERIFY2(!r.out.contains('\033'), qPrintable(r.out));
                QVERIFY2(r.out.contains(QRegularExpression("\r {20,}\r$")), qPrintable(r.out));   // cleared at the end
            } else {
                QVERIFY2(r.out.endsWith("\r\033[K"), qPrintable(r.out));   // cleared at the end
            }
            // No more redraws than ten a second and the first one allow.
            const int redraws = r.out.count(QRegularExpression("\r +\\d+%"));
            QVERIFY2(redraws >= 2 && redraws <= int(seconds * 10) + 1,
                     qPrintable(QStringLiteral("%1 redraws in %2 s").arg(redraws).arg(seconds)));
        }
    }

    void verify_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("checksumLine");
        QTest::newRow("MD, good") << "game.md" << QStringList{} << "" << 0 << "Header checksum: OK";
        QTest::newRow("MD .gen, spoilt") << "game.gen" << QStringList{} << "spoil" << 5 << "Header checksum: MISMATCH";
        QTest::newRow("SMS .gg, good") << "game.gg" << QStringList{} << "" << 0 << "Header checksum: OK";
        QTest::newRow("SMS told, spoilt") << "game.rom" << QStringList{"--console", "sms"} << "spoil" << 5
                                          << "Header checksum: MISMATCH";
        QTest::newRow("no header") << "game.bin" << QStringList{} << "no header" << 0 << "Header checksum: no header";
        // A dump larger than the ROM its header states: the sum covers the
        // ROM and agrees, but the file is the ROM and its mirror.
        QTest::newRow("MD saved at twice its size") << "game.md" << QStringList{} << "doubled" << 5
                                                    << "Header checksum: OK";
        // 48K: the documented range or the one with the header left out.
        QTest::newRow("SMS 48K, documented range") << "game.sms" << QStringList{} << "48K documented" << 0
                                                   << "Header checksum: OK";
        QTest::newRow("SMS 48K, header left out") << "game.sms" << QStringList{} << "48K header left out" << 0
                                                  << "Header checksum: OK";
        QTest::newRow("SMS 48K, spoilt") << "game.sms" << QStringList{} << "48K spoilt" << 5
                                         << "Header checksum: MISMATCH";
        QTest::newRow("console unknown") << "game.rom" << QStringList{} << "" << 2 << "";
        QTest::newRow("no such file") << "missing.md" << QStringList{} << "" << 1 << "";
        // No ROM, and never read: a device that never ends, a FIFO.
        QTest::newRow("a device") << "/dev/zero" << QStringList{"--console", "md"} << "" << 1 << "";
        QTest::newRow("a FIFO") << "fifo.md" << QStringList{} << "fifo" << 1 << "";
    }

    // Checks a file without the dumper.
    void verify()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(QString, edit);
        QFETCH(int, code);
        QFETCH(QString, checksumLine);
        QTemporaryDir dir;
        const bool sms = name.endsWith(".gg") || name.endsWith(".sms") || options.contains("sms");
        const bool sms48 = edit.startsWith("48K");
        std::vector<uint8_t> image = sms48 ? makeMasterSystemImage(49152, 3)
                                     : sms ? makeMasterSystemImage(131072, 3)
                                           : makeMegaDriveImage(262144, 3);
        // The 48K sums: 0x0000-0xBFEF as documented (the header, checksum
        // included, summed), or 0x0000-0x7FEF and 0x8000-0xBFFF.
        const auto sum48 = [&image](bool documented) {
            uint16_t sum = 0;
            for (size_t a = 0; a < 0xC000; ++a)
                if (documented ? a < 0xBFF0 : a < 0x7FF0 || a >= 0x8000)
                    sum = uint16_t(sum + image[a]);
            return sum;
        };
        if (sms48) {
            image[0x7FFF] = 0x4D;   // export, 48K
            const bool documented = edit != "48K header left out";
            uint16_t stored = 0x4D2A;
            image[0x7FFA] = uint8_t(stored);
            image[0x7FFB] = uint8_t(stored >> 8);
            if (documented) {
                // The stored value is summed too: filler bytes make up the rest.
                std::fill(image.begin() + 0x2000, image.begin() + 0x2101, uint8_t(0));
                for (int missing = uint16_t(stored - sum48(true)), a = 0x2000; missing > 0; ++a) {
                    image[size_t(a)] = uint8_t(std::min(missing, 255));
                    missing -= image[size_t(a)];
                }
            } else {
                stored = sum48(false);
                image[0x7FFA] = uint8_t(stored);
                image[0x7FFB] = uint8_t(stored >> 8);
            }
            QCOMPARE(sum48(documented), stored);
            QVERIFY(sum48(!documented) != stored);   // each image matches one range only
        }
        if (edit == "spoil" || edit == "48K spoilt")
            image[0x300] ^= 0x5A;
        if (edit == "48K spoilt")   // the documented range's sum is the one shown
            checksumLine = QStringLiteral("Header checksum: MISMATCH (header 0x4d2a, computed 0x%1)")
                               .arg(sum48(true), 4, 16, QChar('0'));
        if (edit == "no header")
            image[0x100] = 'X';
        if (edit == "doubled") {
            const std::vector<uint8_t> rom = image;
            image.insert(image.end(), rom.begin(), rom.end());
        }
        if (edit == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0);
        else if (name != "missing.md" && !name.startsWith("/"))
            QVERIFY(writeImageFile(dir.filePath(name).toStdString(), image));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(HARIX_DUMP_PROGRAM), options + QStringList{"verify", name});
        const Result r = Rig::finish(process);
        QCOMPARE(r.code, code);
        if (checksumLine.isEmpty())
            return;
        // The checksum line, then the verdict.
        QVERIFY2(r.lines.value(r.lines.size() - 2).startsWith(checksumLine), qPrintable(r.out));
        QVERIFY(r.lines.last().startsWith("Not verified: "));
        QCOMPARE(r.lines.first(), edit == "no header" ? QStringLiteral("No cartridge header found.")
                                                      : QStringLiteral("--Cartridge header--"));
    }

    // verify's --json carries the file's hashes, as a dump's does.
    void verifyJsonHashes()
    {
        QTemporaryDir dir;
        QVERIFY(writeImageFile(dir.filePath("game.md").toStdString(), makeMegaDriveImage(131072, 4)));
        const QByteArray bytes = fileBytes(dir.filePath("game.md"));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(HARIX_DUMP_PROGRAM), {"--json", "verify", "game.md"});
        const Result r = Rig::finish(process);
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o["crc32"].toString(), crcHex(bytes));
        for (const auto &[key, algorithm] : {std::pair{"md5", QCryptographicHash::Md5}, {"sha1", QCryptographicHash::Sha1},
                                             {"sha256", QCryptographicHash::Sha256}})
            QCOMPARE(o[key].toString(), QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex()));
        QVERIFY(o["report"].isNull());   // verify saves nothing
    }

    void jsonCarriesTheHeader()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 262144));
        Result r = rig.run({"--json", "info"});
        QJsonObject header = QJsonDocument::fromJson(r.out.toUtf8()).object()["header"].toObject();
        QCOMPARE(header["size"].toInt(), 262144);
        QCOMPARE(header["serial"].toString(), QStringLiteral("GM 00000000-00"));
        QVERIFY(header["title"].toString().startsWith("HARIX SYNTHETIC CART"));
        // Info reads too little of the ROM to check its checksum.
        QVERIFY(header.contains("checksum_ok") && header["checksum_ok"].isNull());
        r = rig.run({"--json", "dump", "out.md"});
        QCOMPARE(r.code, 0);
        header = QJsonDocument::fromJson(r.out.toUtf8()).object()["header"].toObject();
        QCOMPARE(header["checksum_ok"].toBool(false), true);
    }

    // read-save and write-save from the command line, as a script uses them:
    // the save comes out named after the cartridge, goes back only with
    // --force when no terminal can ask, and a dump afterwards is exact.
    void saveRam_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::newRow("MD") << false;
        QTest::newRow("SMS") << true;
    }

    void saveRam()
    {
        QFETCH(bool, sms);
        REQUIRE_FUSE();
        Rig rig;
        constexpr int ramBytes = 8192;
        QByteArray earlier(ramBytes, '\0');
        for (int i = 0; i < ramBytes; ++i)
            earlier[i] = char(i * 13 + 1);
        QVERIFY(writeBytes(rig.path("sram.bin"), earlier));
        rig.adjust = [&rig](EmulatorOptions &o) {
            o.sramBytes = ramBytes;
            o.sramPath = rig.path("sram.bin").toStdString();
        };
        QVERIFY(rig.start(sms ? kSms : kMd, 262144, 0, 0, -1, [sms](std::vector<uint8_t> &image) {
            if (!sms)
                setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF);
        }));
        // Named after the cartridge (its header's title, or "cartridge").
        Result r = rig.run({"--json", "read-save"});
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        const QString saved = o["file"].toString();
        QVERIFY2(saved.endsWith(".srm"), qPrintable(r.out));
        QCOMPARE(fileBytes(rig.path(saved)), earlier);
        QCOMPARE(o["size"].toInt(), ramBytes);
        QCOMPARE(o["crc32"].toString(), crcHex(earlier));
        // Its report beside it, as a dump's.
        QCOMPARE(o["report"].toString(), saved + ".txt");
        checkReportHashes(rig.path(saved + ".txt"), earlier, saved);
        QCOMPARE(reportLines(rig.path(saved + ".txt")).value("RAM size"), QString::number(ramBytes));

        QByteArray next = earlier;
        std::reverse(next.begin(), next.end());
        QVERIFY(writeBytes(rig.path("next.srm"), next));
        // No terminal to ask on: refused without --force, and nothing written.
        r = rig.run({"write-save", "next.srm"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--force"), qPrintable(r.err));
        QCOMPARE(rig.saveRam(), earlier);
        r = rig.run({"--force", "write-save", "next.srm"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.lines.filter("Backed up the cartridge's save RAM to: ").size() == 1, qPrintable(r.out));
        QVERIFY2(r.lines.filter(QRegularExpression("^Save RAM CRC: 0x[0-9a-f]+$")).size() == 1, qPrintable(r.out));
        QVERIFY2(r.lines.contains(">Success!"), qPrintable(r.out));
        QCOMPARE(rig.saveRam(), next);
        // The ROM is mapped back: a dump is exact.
        r = rig.run({"--size", "256", "dump", "after.rom"});
        QCOMPARE(r.code, 0);
        QVERIFY(fileBytes(rig.path("after.rom")) == rig.imageBytes(262144));
    }

    void malformedList()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 131072));
        QVERIFY(writeBytes(rig.path("bad.dat"), "<datafile>\n<game name=\"x\">\n<rom size=\"1\" crc=\"zz\"/>"));
        const Result r = rig.run({"--dat", rig.path("bad.dat"), "--size", "128", "dump", "out.md"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(rig.path("bad.dat") + ":3"), qPrintable(r.err));
        QCOMPARE(rig.savedFiles(), QStringList{"bad.dat"});
    }

    // A dump a list verified teaches its cartridge: later runs (new
    // processes) name it and know its size, though the table misses it.
    void learnedCartridges_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("infoLine");
        QTest::newRow("MD") << false << "Title: Learned Cart (learned)";
        QTest::newRow("SMS") << true << "Find game: Learned Cart (learned)";
    }

    void learnedCartridges()
    {
        QFETCH(bool, sms);
        QFETCH(QString, infoLine);
        REQUIRE_FUSE();
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      "/Harix/harix-dumper/learned-cartridges.txt");
        Rig rig;
        QVERIFY(rig.start(sms ? kSms : kMd, 131072));
        const QByteArray image = rig.imageBytes(131072);
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(image.constData()), uInt(image.size()));
        QVERIFY(writeBytes(rig.path("list.dat"),
                           QStringLiteral("<datafile><game name=\"Learned Cart\"><rom name=\"a\" size=\"131072\" crc=\"%1\"/>"
                                          "</game></datafile>")
                               .arg(qulonglong(crc), 0, 16)
                               .toUtf8()));
        Result r = rig.run({"info"});
        QVERIFY(!r.lines.contains(infoLine));
        r = rig.run({"--dat", rig.path("list.dat"), "--size", "128", "dump", "first.rom"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.lines.contains("Verified: Learned Cart [list]"));

        r = rig.run({"--json", "info"});
        const QJsonObject cartridge = QJsonDocument::fromJson(r.out.toUtf8()).object()["cartridge"].toObject();
        QCOMPARE(cartridge["title"].toString(), QStringLiteral("Learned Cart"));
        QCOMPARE(cartridge["source"].toString(), QStringLiteral("learned"));
        r = rig.run({"dump"});   // size and name from what was learned
        QCOMPARE(r.code, 0);
        QVERIFY2(r.lines.contains(infoLine), qPrintable(r.out));
        QVERIFY(fileBytes(rig.path(sms ? "Learned Cart.sms" : "Learned Cart.md")) == image);
    }

    // The help, however asked for, names the program by its base name (not
    // the path it was started by), and names every exit code; Qt's own
    // option only under --help-all.
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("qtOptions");
        QTest::newRow("--help") << QStringList{"--help"} << false;
        QTest::newRow("-h") << QStringList{"-h"} << false;
        QTest::newRow("help") << QStringList{"help"} << false;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << true;
    }

    void help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, qtOptions);
        QProcess process;
        process.start(QStringLiteral(HARIX_DUMP_PROGRAM), arguments);
        const Result r = Rig::finish(process);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QVERIFY2(r.out.startsWith("Usage: harix-dump [OPTION]... COMMAND [FILE]\n"), qPrintable(r.out));
        QCOMPARE(r.out.contains("-qmljsdebugger"), qtOptions);
        QCOMPARE(r.out.contains("--completion SHELL"), qtOptions);
        const int from = r.out.indexOf("Exit codes:");
        QVERIFY2(from >= 0, qPrintable(r.out));
        const QString section = r.out.mid(from, r.out.indexOf("\n\n", from) - from);
        QList<int> codes;
        QRegularExpressionMatchIterator code = QRegularExpression("(?:^|[:;,]\\s)(\\d+) ").globalMatch(section);
        while (code.hasNext())
            codes << code.next().captured(1).toInt();
        QCOMPARE(codes, QList<int>({0, 1, 2, 3, 4, 5, 130, 143}));
    }

    // The lists the window remembers count unless --no-saved-dats, and every
    // --dat counts beside them. "match" knows the cartridge, "other" another ROM.
    void knownDumpListsFromEverySource_data()
    {
        QTest::addColumn<QStringList>("remembered");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("noSavedDats");
        QTest::addColumn<QString>("line");
        const QString verified = "Verified: Synthetic Cart [match]";
        // Only the built-in list is left: it does not know the cartridge.
        const QString noMatch = "Not verified: no known dump has CRC-32";
        QTest::newRow("remembered") << QStringList{"match"} << QStringList{} << false << verified;
        QTest::newRow("remembered, left out") << QStringList{"match"} << QStringList{} << true << noMatch;
        QTest::newRow("remembered left out, --dat kept") << QStringList{"match"} << QStringList{"other"} << true
                                                         << noMatch;
        QTest::newRow("remembered beside --dat") << QStringList{"match"} << QStringList{"other"} << false << verified;
        QTest::newRow("first of two --dat") << QStringList{} << QStringList{"match", "other"} << false << verified;
        QTest::newRow("second of two --dat") << QStringList{} << QStringList{"other", "match"} << false << verified;
        QTest::newRow("a software list") << QStringList{} << QStringList{"software"} << true
                                         << "Verified: Synthetic Cart (World) [Seed software]";
    }

    void knownDumpListsFromEverySource()
    {
        QFETCH(QStringList, remembered);
        QFETCH(QStringList, given);
        QFETCH(bool, noSavedDats);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 131072));
        const QByteArray image = rig.imageBytes(131072);
        QByteArray another = image;
        another[0] = char(another[0] ^ 1);
        QVERIFY(writeBytes(rig.path("match.dat"), knownDumpsXml("match", {KnownRom{"Synthetic Cart", image}})));
        QVERIFY(writeBytes(rig.path("other.dat"), knownDumpsXml("other", {KnownRom{"Another Cart", another}})));
        QVERIFY(writeBytes(rig.path("software.dat"), softwareListXml("Seed software", "Synthetic Cart (World)", image)));
        QStringList saved;
        for (const QString &name : remembered)
            saved << rig.path(name + ".dat");
        saveKnownDumpLists(saved);
        QStringList arguments;
        for (const QString &name : given)
            arguments << "--dat" << rig.path(name + ".dat");
        if (noSavedDats)
            arguments << "--no-saved-dats";
        const Result r = rig.run(arguments + QStringList{"--size", "128", "dump", "out.md"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.lines.value(r.lines.size() - 2).startsWith(line), qPrintable(r.out));
    }

    // A dumper swapped during the dump, or a paging command the dumper never
    // gets, fails the dump: exit 1, the reason logged, nothing saved.
    void failuresMidDump_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("dumper swapped") << "swap" << "The cartridge or the dumper changed during the dump.";
        QTest::newRow("paging command not sent") << "command" << "Paging command for bank 0 could not be sent.";
    }

    void failuresMidDump()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        REQUIRE_FUSE();
        const bool swap = fault == "swap";
        Rig rig;
        if (!swap)
            rig.adjust = [](EmulatorOptions &o) { o.failCommandWrites = true; };
        // Swapped: 1 MiB at 500 kB/s, two seconds in which another dumper
        // is mounted over the first.
        QVERIFY(swap ? rig.start(kMd, 1048576, 0, 500000) : rig.start(kSms, 262144));
        QProcess process;
        rig.launch(process, {"--size", swap ? "1024" : "256", "dump", "x.rom"});
        QVERIFY(process.waitForStarted());
        QTemporaryDir otherDir;
        EmulatorMount other;
        QByteArray out;
        if (swap) {
            while (!out.contains("Reading data from ROM to file:") && process.waitForReadyRead(10000))
                out += process.readAllStandardOutput();
            EmulatorOptions o;
            o.identity = "HX-FW 2.10";
            o.imagePath = otherDir.filePath("other.bin").toStdString();
            o.mountPoint = rig.emulator.mountPoint();
            std::string error;
            QVERIFY(writeImageFile(o.imagePath, makeMegaDriveImage(1048576, 99)));
            QVERIFY2(other.start(o, &error), error.c_str());
        }
        const Result r = Rig::finish(process);
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(out + r.out.toUtf8()).split('\n').contains(line), qPrintable(r.out));
        QVERIFY2(r.err.contains("failed"), qPrintable(r.err));
        QCOMPARE(rig.savedFiles(), QStringList{});
    }

    // A reader that goes away ("| head -1") changes nothing: the file is
    // saved and the exit code is the dump's.
    void closedStdoutKeepsTheExitCode_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("log lines") << QStringList{};
        QTest::newRow("JSON") << QStringList{"--json"};
    }

    void closedStdoutKeepsTheExitCode()
    {
        QFETCH(QStringList, options);
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 131072));
        const QString out = rig.path("out.md");
        QCOMPARE(runWithStdoutClosed(rig.arguments(options + QStringList{"--size", "128", "dump", out})), 0);
        QVERIFY(fileBytes(out) == rig.imageBytes(131072));
    }

    // --json's output holds to docs/harix-dump.schema.json for every command
    // and every kind of ending, usage errors included; the exit code is the
    // same as without --json, and the error's code and message are there.
    void jsonHoldsToTheSchema_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorCode");   // empty: no error
        QTest::addColumn<QString>("command");     // empty: null
        QTest::newRow("info") << "" << QStringList{"info"} << 0 << "" << "info";
        QTest::newRow("dump") << "" << QStringList{"dump", "out.md"} << 0 << "" << "dump";
        QTest::newRow("verify") << "saved" << QStringList{"verify", "saved.md"} << 0 << "" << "verify";
        QTest::newRow("read-save") << "" << QStringList{"read-save", "game.srm"} << 0 << "" << "read-save";
        QTest::newRow("write-save") << "save file" << QStringList{"--force", "write-save", "next.srm"} << 0 << ""
                                    << "write-save";
        QTest::newRow("file exists") << "saved" << QStringList{"dump", "saved.md"} << 4 << "file-exists" << "dump";
        QTest::newRow("folder missing") << "" << QStringList{"dump", "no/x.md"} << 4 << "not-saved" << "dump";
        QTest::newRow("verify, no such file") << "" << QStringList{"verify", "missing.md"} << 1 << "unreadable"
                                              << "verify";
        QTest::newRow("no dumper") << "no dumper" << QStringList{"info"} << 3 << "no-dumper" << "info";
        QTest::newRow("unknown option") << "" << QStringList{"--bogus", "info"} << 2 << "usage" << "";
        QTest::newRow("unknown command") << "" << QStringList{"erase"} << 2 << "usage" << "";
        QTest::newRow("no command") << "" << QStringList{} << 2 << "usage" << "";
        QTest::newRow("bad size") << "" << QStringList{"--size", "0", "dump"} << 2 << "usage" << "dump";
        QTest::newRow("bad choice") << "" << QStringList{"--read-twice", "often", "dump"} << 2 << "usage" << "dump";
        QTest::newRow("bad name template") << "" << QStringList{"--name", "{serial}", "dump"} << 2 << "usage" << "dump";
    }

    void jsonHoldsToTheSchema()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, errorCode);
        QFETCH(QString, command);
        REQUIRE_FUSE();
        QFile schemaFile(QStringLiteral(HARIX_JSON_SCHEMA));
        QVERIFY(schemaFile.open(QIODevice::ReadOnly));
        const QJsonObject schema = QJsonDocument::fromJson(schemaFile.readAll()).object();
        Rig rig;
        QVERIFY(writeBytes(rig.path("sram.bin"), QByteArray(8192, '\x11')));
        rig.adjust = [&rig](EmulatorOptions &o) {
            o.sramBytes = 8192;
            o.sramPath = rig.path("sram.bin").toStdString();
        };
        QVERIFY(rig.start(kMd, 131072, 0, 0, -1, [](std::vector<uint8_t> &image) {
            setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF);
        }));
        if (situation == "saved")
            QVERIFY(writeBytes(rig.path("saved.md"), rig.imageBytes(131072)));
        if (situation == "save file")
            QVERIFY(writeBytes(rig.path("next.srm"), QByteArray(8192, '\x5a')));
        Result r;
        if (situation == "no dumper") {
            QTemporaryDir empty;
            QProcess process;
            process.start(QStringLiteral(HARIX_DUMP_PROGRAM), {"--json", "--drive", empty.path(), "info"});
            r = Rig::finish(process);
        } else {
            r = rig.run(QStringList{"--json"} + arguments);
        }
        QCOMPARE(r.code, code);
        QCOMPARE(r.lines.size(), 1);   // one object, one line
        QJsonParseError parseError;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        const QStringList errors = schemaErrors(schema, o);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n') + '\n' + r.out));
        QCOMPARE(o["exit_code"].toInt(), code);
        QCOMPARE(o["command"].toString(), command);
        QCOMPARE(o["error"].toObject()["code"].toString(), errorCode);
        // The message is the one stderr shows.
        if (!errorCode.isEmpty())
            QVERIFY2(r.err.startsWith("harix-dump: " + o["error"].toObject()["message"].toString() + "\n"),
                     qPrintable(r.err));
    }

    // Info's JSON carries what the table tells of the cartridge, and the
    // header's checksum as hex digits alone, as every hash.
    void jsonCarriesTheTablesFacts()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 1048576, 0x75BDD5A7));
        const QJsonObject o = QJsonDocument::fromJson(rig.run({"--json", "info"}).out.toUtf8()).object();
        const QJsonObject cartridge = o["cartridge"].toObject();
        QVERIFY2(!cartridge["year"].toString().isEmpty() && !cartridge["publisher"].toString().isEmpty(),
                 qPrintable(QJsonDocument(cartridge).toJson()));
        QVERIFY2(QRegularExpression("^[0-9a-f]{4}$").match(o["header"].toObject()["checksum"].toString()).hasMatch(),
                 qPrintable(QJsonDocument(o).toJson()));
    }

    // FILE "-": the ROM, or the save, goes to stdout whole, the log lines to
    // stderr, and nothing is saved beside; a reader that goes away fails the
    // run, and a terminal is refused.
    void toStandardOutput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("dump") << "dump";
        QTest::newRow("read-save") << "read-save";
    }

    void toStandardOutput()
    {
        QFETCH(QString, command);
        REQUIRE_FUSE();
        Rig rig;
        const bool save = command == "read-save";
        QByteArray ram(8192, '\0');
        for (int i = 0; i < ram.size(); ++i)
            ram[i] = char(i * 7 + 3);
        QVERIFY(writeBytes(rig.path("sram.bin"), ram));
        rig.adjust = [&rig](EmulatorOptions &o) {
            o.sramBytes = 8192;
            o.sramPath = rig.path("sram.bin").toStdString();
        };
        QVERIFY(rig.start(kMd, 131072, 0, 0, -1, [](std::vector<uint8_t> &image) {
            setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF);
        }));
        const QStringList arguments = save ? QStringList{"read-save", "-"} : QStringList{"--size", "128", "dump", "-"};
        QProcess process;
        rig.launch(process, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput() == (save ? ram : rig.imageBytes(131072)));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("Save file success.standard output\n") && err.contains(">Success!"), qPrintable(err));
        QCOMPARE(rig.savedFiles(), QStringList{"sram.bin"});

        // A reader that goes away before the bytes are out: not saved (4).
        QCOMPARE(runWithStdoutClosed(rig.arguments(arguments)), 4);

        // A terminal on stdout: refused before anything is read.
        QProcess script;
        script.setWorkingDirectory(rig.dir.path());
        QStringList program{QStringLiteral(HARIX_DUMP_PROGRAM)};
        program += rig.arguments(arguments);
        script.start("script", {"-qfec", program.join(' ') + " 2> refused.txt", "/dev/null"});
        const Result r = Rig::finish(script);
        QCOMPARE(r.code, 2);
        QVERIFY2(fileBytes(rig.path("refused.txt")).contains("to a terminal"), fileBytes(rig.path("refused.txt")).constData());
    }

    // --output-dir and --name: a batch of cartridges into one folder, each
    // under the name the template gives; a name that needs the CRC-32 gets
    // it once the ROM is read. Without them the names are today's.
    void outputFolderAndNames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("nameTemplate");   // empty: none given
        QTest::addColumn<QStringList>("names");      // of the MD cartridge, then the SMS one
        QTest::newRow("dump, default names") << "dump" << "" << QStringList{"Gunstar Heroes (USA).md", "cartridge.sms"};
        QTest::newRow("dump, console and title") << "dump" << "{console} - {title}"
                                                 << QStringList{"md - Gunstar Heroes (USA).md", "sms - cartridge.sms"};
        QTest::newRow("dump, CRC-32") << "dump" << "{title} [{crc32}]"
                                      << QStringList{"Gunstar Heroes (USA) [CRC:md].md", "cartridge [CRC:sms].sms"};
        QTest::newRow("dump, date") << "dump" << "{date} {title}"
                                    << QStringList{"DATE Gunstar Heroes (USA).md", "DATE cartridge.sms"};
        QTest::newRow("read-save, CRC-32") << "read-save" << "{console}-{crc32}"
                                           << QStringList{"md-CRC:md.srm", "sms-CRC:sms.srm"};
    }

    void outputFolderAndNames()
    {
        QFETCH(QString, command);
        QFETCH(QString, nameTemplate);
        QFETCH(QStringList, names);
        REQUIRE_FUSE();
        QTemporaryDir archive;
        const QString folder = archive.filePath("collection");
        QVERIFY(QDir().mkdir(folder));
        const QString before = QDate::currentDate().toString(Qt::ISODate);
        QStringList expected;
        for (const bool sms : {false, true}) {
            Rig rig;
            QByteArray ram(8192, '\0');
            for (int i = 0; i < ram.size(); ++i)
                ram[i] = char(i + (sms ? 5 : 9));
            QVERIFY(writeBytes(rig.path("sram.bin"), ram));
            rig.adjust = [&rig](EmulatorOptions &o) {
                o.sramBytes = 8192;
                o.sramPath = rig.path("sram.bin").toStdString();
            };
            // A save needs the header's RAM field, which unmakes the table's hit.
            const bool ramField = !sms && command == "read-save";
            QVERIFY(rig.start(sms ? kSms : kMd, sms ? 131072 : 1048576, sms ? 0u : 0x75BDD5A7u, 0, -1,
                              [ramField](std::vector<uint8_t> &image) {
                                  if (ramField)
                                      setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF);
                              }));
            QStringList arguments{"--output-dir", folder};
            if (!nameTemplate.isEmpty())
                arguments << "--name" << nameTemplate;
            if (sms && command == "dump")
                arguments << "--size" << "128";
            const Result r = rig.run(arguments + QStringList{command});
            QCOMPARE(r.code, 0);
            QCOMPARE(rig.savedFiles(), QStringList{"sram.bin"});   // nothing in the current folder
            const QByteArray bytes = command == "dump" ? rig.imageBytes(sms ? 131072 : 1048576) : ram;
            QString name = names.value(sms ? 1 : 0);
            name.replace(QStringLiteral("CRC:") + (sms ? "sms" : "md"), crcHex(bytes));
            // A run that crossed midnight names the next day.
            const QString after = QDate::currentDate().toString(Qt::ISODate);
            QString saved = QDir(folder).filePath(QString(name).replace("DATE", before));
            if (!QFileInfo::exists(saved))
                saved = QDir(folder).filePath(QString(name).replace("DATE", after));
            QVERIFY2(fileBytes(saved) == bytes, qPrintable(r.out + "\n" + QDir(folder).entryList(QDir::Files).join('|')));
            expected << QFileInfo(saved).fileName() << QFileInfo(saved).fileName() + ".txt";
        }
        // Those files, each with its report, and nothing else.
        QStringList listed = QDir(folder).entryList(QDir::Files);
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(listed, expected);
    }

    // A control character in the file's name is shown as an escape, as the
    // window shows it: the name cannot print a line of its own.
    void pathsShownVisibly()
    {
        REQUIRE_FUSE();
        Rig rig;
        QVERIFY(rig.start(kMd, 131072));
        const QString name = "two\n>Success!.md";
        const QString shown = "two\\n>Success!.md";
        Result r = rig.run({"--size", "128", "dump", name});
        QCOMPARE(r.code, 0);
        QVERIFY(fileBytes(rig.path(name)) == rig.imageBytes(131072));
        const int reading = r.lines.indexOf("Reading data from ROM to file:");
        QVERIFY2(reading >= 0, qPrintable(r.out));
        QCOMPARE(r.lines.mid(reading + 1, 2), QStringList({shown, "Save file success." + shown}));
        QCOMPARE(r.lines.count(">Success!"), 1);
        // The error that the file exists, on stderr, is one line too.
        r = rig.run({"--size", "128", "dump", name});
        QCOMPARE(r.code, 4);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.contains(shown + " exists"), qPrintable(r.err));
    }

private:
    PrivateHome home_;
};

HARIX_SHARDED_GUILESS_MAIN(HarixDumpTests)
#include "test_harix_dump.moc"
