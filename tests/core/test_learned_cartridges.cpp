// The learned-cartridges file, on the real file system: rows as written, rows
// that do not read (kept as they are by a learn), rows too large for the
// console, files that are no regular file or too large, the lock that
// several programs learning at once meet (this binary run as several
// processes), and a learn that fails saying why.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "PrivateHome.h"
#include "core/LearnedCartridges.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lockPath()
{
    return QFileInfo(learnedCartridgesPath()).dir().filePath(QStringLiteral("learned-cartridges.lock"));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first bytes of a regular file, its size and type, to tell that it was
// left alone.
QByteArray fingerprint(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray print = QByteArray::number(st.st_mode) + ' ' + QByteArray::number(qint64(st.st_size)) + ' ';
    if (S_ISREG(st.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            print += file.read(64);
    }
    return print;
}

// A child process of this binary: learns `count` md rows from key `first`
// on, once it reads a line on its input, so that all children start at
// once; prints the reason of a failed learn.
int learnChild(const char *first, const char *count)
{
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    const quint32 from = quint32(QByteArray(first).toUInt());
    const int rows = QByteArray(count).toInt();
    for (int i = 0; i < rows; ++i) {
        const quint32 key = from + quint32(i);
        QString error;
        if (!rememberLearnedCartridge({QStringLiteral("md"), key, 1024u * (key % 64 + 1),
                                       QStringLiteral("Cart %1").arg(key)},
                                      &error)) {
            std::fprintf(stderr, "learn of %u failed: %s\n", key, qPrintable(error));
            return 1;
        }
    }
    return 0;
}

// A child process of this binary: looks md 0x1234 up and learns md 0x5678,
// printing what came of each; run as a child so that a call that blocked
// could be stopped.
int probeChild()
{
    const std::optional<LearnedCartridge> found = findLearnedCartridge(QStringLiteral("md"), 0x1234);
    QString error;
    const bool learned = rememberLearnedCartridge({QStringLiteral("md"), 0x5678, 65536, "Probe"}, &error);
    std::printf("found:%s\nlearned:%d\nerror:%s\n", found ? qPrintable(found->name) : "", learned ? 1 : 0,
                qPrintable(error));
    return 0;
}

}   // namespace

class LearnedCartridgesTests : public QObject {
    Q_OBJECT

public:
    QString selfPath;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(learnedCartridgesPath().startsWith(home.data()));
    }

    // Each test starts without the data folder.
    void init() { QVERIFY(QDir(home.data() + QStringLiteral("/Harix")).removeRecursively()); }

    void rows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reads");
        QTest::newRow("md row") << "md\t75bdd5a7\t1048576\tSome Cart" << true;
        QTest::newRow("sms row") << "sms\t72ed54\t8192\tOther" << true;
        QTest::newRow("console this build does not know") << "gb\t75bdd5a7\t1048576\tX" << true;
        QTest::newRow("console key not a word") << "G B\t75bdd5a7\t1048576\tX" << false;
        QTest::newRow("key not hex") << "md\txyz\t1048576\tX" << false;
        QTest::newRow("key too long") << "md\t175bdd5a7\t1048576\tX" << false;
        QTest::newRow("size zero") << "md\t1\t0\tX" << false;
        QTest::newRow("size not a number") << "md\t1\t1k\tX" << false;
        QTest::newRow("no name") << "md\t1\t1024\t" << false;
        QTest::newRow("a field too many") << "md\t1\t1024\tX\tY" << false;
        QTest::newRow("empty") << "" << false;
    }

    void rows()
    {
        QFETCH(QString, line);
        QFETCH(bool, reads);
        QCOMPARE(parseLearnedRow(line).has_value(), reads);
    }

    void rememberedAndFound()
    {
        QVERIFY(!findLearnedCartridge(QStringLiteral("md"), 0x1234).has_value());
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x1234, 131072, "First\nName"}));
        QVERIFY(rememberLearnedCartridge({QStringLiteral("sms"), 0x1234, 32768, "Other console"}));
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x1234, 262144, "Second"}));   // replaces the first
        const auto md = findLearnedCartridge(QStringLiteral("md"), 0x1234);
        QVERIFY(md.has_value());
        QCOMPARE(md->name, QStringLiteral("Second"));
        QCOMPARE(md->size, 262144u);
        QCOMPARE(findLearnedCartridge(QStringLiteral("sms"), 0x1234)->name, QStringLiteral("Other console"));

        // A line break in a name stays inside its row; a "%1" stays as it is.
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x99, 131072, "Two\nLines %1"}));
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x99)->name, QStringLiteral("Two Lines %1"));

        // Rows that do not read are passed over; the rest still count.
        QFile file(learnedCartridgesPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("garbage line\nmd\t77\t1024\tAfter garbage\n");
        file.close();
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x77)->name, QStringLiteral("After garbage"));
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x1234)->name, QStringLiteral("Second"));

        // The lock file is the user's alone.
        QCOMPARE(QFileInfo(lockPath()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // A learn rewrites the file with every line it did not change byte for
    // byte in its place: lines that do not read, rows of other consoles
    // (known to this build or not), line ends and bytes that are no UTF-8.
    void keptLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("console");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("replaced in place among lines that do not read")
            << QByteArray("garbage line\ngb\t00000001\t1024\tHandheld\nmd\t1234\t131072\tOld\n# note\n"
                          "sms\t00000005\t8192\tS\n")
            << "md" << 0x1234u << "New"
            << QByteArray("garbage line\ngb\t00000001\t1024\tHandheld\nmd\t00001234\t262144\tNew\n# note\n"
                          "sms\t00000005\t8192\tS\n");
        QTest::newRow("added after a last line without a line break")
            << QByteArray("x\ty") << "md" << 0x2u << "Added" << QByteArray("x\ty\nmd\t00000002\t262144\tAdded\n");
        QTest::newRow("line ends and bytes that are no UTF-8 kept")
            << QByteArray("\xff\xfe not text\r\nmd\t1\t2\tA\r\n\t\t\t\n") << "md" << 0x3u << "C"
            << QByteArray("\xff\xfe not text\r\nmd\t1\t2\tA\r\n\t\t\t\nmd\t00000003\t262144\tC\n");
        QTest::newRow("a row with CRLF replaced")
            << QByteArray("md\t00000004\t1\tOld\r\nkept\r\n") << "md" << 0x4u << "D"
            << QByteArray("md\t00000004\t262144\tD\nkept\r\n");
        QTest::newRow("the same key of another console stays")
            << QByteArray("gb\t00001234\t1\tG\nsms\t00001234\t8192\tS\n") << "md" << 0x1234u << "M"
            << QByteArray("gb\t00001234\t1\tG\nsms\t00001234\t8192\tS\nmd\t00001234\t262144\tM\n");
        QTest::newRow("a console this build does not know is learned too")
            << QByteArray("md\t00000001\t1\tA\n") << "gb" << 0x1u << "G"
            << QByteArray("md\t00000001\t1\tA\ngb\t00000001\t262144\tG\n");
        QTest::newRow("rows repeating the key: the first replaced, the rest dropped")
            << QByteArray("md\t1234\t1\tA\nzz\nmd\t00001234\t2\tB\n\n") << "md" << 0x1234u << "New"
            << QByteArray("md\t00001234\t262144\tNew\nzz\n\n");
        QTest::newRow("empty lines kept") << QByteArray("\n\nmd\t1\t1\tA\n\n") << "md" << 0x5u << "E"
                                          << QByteArray("\n\nmd\t1\t1\tA\n\nmd\t00000005\t262144\tE\n");
    }

    void keptLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, console);
        QFETCH(quint32, key);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);

        const LearnedCartridge cartridge{console, key, 262144, name};
        QCOMPARE(withLearnedRow(before, cartridge).value_or(QByteArray("none")), after);

        QVERIFY(QDir().mkpath(QFileInfo(learnedCartridgesPath()).path()));
        QVERIFY(writeFile(learnedCartridgesPath(), before));
        QString error;
        QVERIFY2(rememberLearnedCartridge(cartridge, &error), qPrintable(error));
        QCOMPARE(readFile(learnedCartridgesPath()), after);
        QCOMPARE(findLearnedCartridge(console, key)->name, name);
    }

    // A row whose size is above the console's largest ROM is passed over;
    // 0 bounds nothing.
    void largestSize_data()
    {
        QTest::addColumn<quint32>("key");
        QTest::addColumn<quint32>("maxSize");
        QTest::addColumn<QString>("name");   // null: none found

        QTest::newRow("too large, then one that fits") << 0x10u << 4194304u << "Fits";
        QTest::newRow("no bound") << 0x10u << 0u << "Too Large";
        QTest::newRow("exactly the largest") << 0x20u << 4194304u << "Exactly";
        QTest::newRow("one byte above") << 0x30u << 4194304u << QString();
        QTest::newRow("one byte above, no bound") << 0x30u << 0u << "Above";
    }

    void largestSize()
    {
        QFETCH(quint32, key);
        QFETCH(quint32, maxSize);
        QFETCH(QString, name);

        const QByteArray text = "md\t00000010\t8388608\tToo Large\nmd\t00000010\t1048576\tFits\n"
                                "md\t00000020\t4194304\tExactly\nmd\t00000030\t4194305\tAbove\n";
        QVERIFY(QDir().mkpath(QFileInfo(learnedCartridgesPath()).path()));
        QVERIFY(writeFile(learnedCartridgesPath(), text));
        const std::optional<LearnedCartridge> fromFile = findLearnedCartridge(QStringLiteral("md"), key, maxSize);
        const std::optional<LearnedCartridge> fromText = findLearnedRow(text, QStringLiteral("md"), key, maxSize);
        if (name.isNull()) {
            QVERIFY(!fromFile);
            QVERIFY(!fromText);
            return;
        }
        QVERIFY(fromFile && fromText);
        QCOMPARE(fromFile->name, name);
        QCOMPARE(fromText->name, name);
        QVERIFY(maxSize == 0 || fromFile->size <= maxSize);
    }

    // What stands at the file's path is no file a learn may rewrite: the
    // lookup finds nothing (or what it can read), the learn fails with the
    // reason, and the path is left as it was. Run in a child process, which
    // is stopped if it blocks.
    void refusedFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("found");   // the name the lookup gives, empty for none
        QTest::addColumn<QString>("error");   // "%1" stands for the file's path

        QTest::newRow("a FIFO without a writer") << "fifo" << "" << "%1 is not a regular file";
        QTest::newRow("a folder") << "folder" << "" << "%1 is not a regular file";
        QTest::newRow("a symbolic link to /dev/zero") << "zero" << "" << "%1 is not a regular file";
        QTest::newRow("above 16 MiB: neither read nor rewritten")
            << "over the bound" << "" << "%1 is larger than 16 MiB";
        QTest::newRow("a learn would take it above 16 MiB")
            << "at the bound" << "Held" << "%1 would grow larger than 16 MiB";
    }

    void refusedFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, found);
        QFETCH(QString, error);

        const QString path = learnedCartridgesPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray row = "md\t00001234\t65536\tHeld\n";
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // A row at the start, the rest a hole: just above the bound, or
            // a few bytes below it, too few for one more row.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(row), qint64(row.size()));
            QVERIFY(file.resize(kind == QLatin1String("over the bound") ? maxLearnedFileBytes + 1
                                                                        : maxLearnedFileBytes - 4));
        }
        const QByteArray before = fingerprint(path);

        QProcess child;
        child.start(selfPath, {QStringLiteral("--probe")});
        QVERIFY(child.waitForStarted());
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            QFAIL("the lookup or the learn blocked");
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        const QString expected = QStringLiteral("found:%1\nlearned:0\nerror:%2\n").arg(found, error.arg(path));
        QCOMPARE(output, expected);
        QCOMPARE(fingerprint(path), before);
    }

    // A learn that cannot be a row fails, saying so, and writes nothing.
    void notARow_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QString>("name");

        QTest::newRow("no name") << "md" << 1024u << "";
        QTest::newRow("a name of control characters") << "md" << 1024u << "\n\t\r";
        QTest::newRow("size 0") << "md" << 0u << "Name";
        QTest::newRow("console key not a word") << "M D" << 1024u << "Name";
        QTest::newRow("no console key") << "" << 1024u << "Name";
    }

    void notARow()
    {
        QFETCH(QString, console);
        QFETCH(quint32, size);
        QFETCH(QString, name);

        QString error;
        QVERIFY(!rememberLearnedCartridge({console, 0x1, size, name}, &error));
        QCOMPARE(error, QStringLiteral("a cartridge needs a console, a size and a name to be learned"));
        QVERIFY(!withLearnedRow("kept\n", {console, 0x1, size, name}));
        QVERIFY(!QFileInfo::exists(learnedCartridgesPath()));
    }

    // What stands at the lock's path is no lock file: the learn fails with
    // the reason and follows no link.
    void refusedLock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");   // "%1" stands for the lock's path; "*" for the system's reason

        QTest::newRow("a symbolic link") << "link" << "%1 cannot be opened: *";
        QTest::newRow("a folder") << "folder" << "%1 cannot be opened: *";
        QTest::newRow("a FIFO") << "fifo" << "%1 is not a regular file";
    }

    void refusedLock()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);

        const QString lock = lockPath();
        QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
        const QString target = QDir(home.data()).filePath(QStringLiteral("link-target"));
        QVERIFY(writeFile(target, "not a lock"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, lock));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lock));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);

        QString message;
        QVERIFY(!rememberLearnedCartridge({QStringLiteral("md"), 0x1, 1024, "Name"}, &message));
        const QString expected = error.arg(lock);
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(message.startsWith(expected.chopped(1)) && message.size() > expected.size(),
                     qPrintable(message));
        else
            QCOMPARE(message, expected);
        QVERIFY(!QFileInfo::exists(learnedCartridgesPath()));
        QCOMPARE(readFile(target), QByteArray("not a lock"));
    }

    // Another program holding the lock longer than a learn takes: the learn
    // waits a bounded time, then fails saying so and leaves the file alone;
    // a lookup waits as long, then reads the file, which a learn only ever
    // replaces whole. Once the lock is free, learning works again.
    void lockHeld()
    {
        QVERIFY(rememberLearnedCartridge({QStringLiteral("md"), 0x1234, 65536, "Before"}));
        const QByteArray before = readFile(learnedCartridgesPath());

        // A descriptor of its own: the lock conflicts with the learn's as if
        // another program held it.
        const int held = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        QElapsedTimer timer;
        timer.start();
        QString error;
        const bool learned = rememberLearnedCartridge({QStringLiteral("md"), 0x5678, 65536, "During"}, &error);
        const qint64 waited = timer.elapsed();
        timer.restart();
        const std::optional<LearnedCartridge> found = findLearnedCartridge(QStringLiteral("md"), 0x1234);
        const qint64 lookedUp = timer.elapsed();
        ::close(held);

        QVERIFY(!learned);
        QCOMPARE(error, QStringLiteral("another program kept %1 locked for more than 2 seconds").arg(lockPath()));
        QVERIFY2(waited >= learnLockWaitMs && waited < 4 * learnLockWaitMs, qPrintable(QString::number(waited)));
        QVERIFY2(lookedUp < 4 * learnLockWaitMs, qPrintable(QString::number(lookedUp)));
        QVERIFY(found);
        QCOMPARE(found->name, QStringLiteral("Before"));
        QCOMPARE(readFile(learnedCartridgesPath()), before);

        QVERIFY2(rememberLearnedCartridge({QStringLiteral("md"), 0x5678, 65536, "After"}, &error), qPrintable(error));
        QCOMPARE(findLearnedCartridge(QStringLiteral("md"), 0x5678)->name, QStringLiteral("After"));
    }

    // Several programs learning distinct rows at the same moment, into a
    // file that already holds a line that does not read and a row of
    // another console: afterwards every row is there, and so are both.
    void concurrentLearners_data()
    {
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("rowsEach");
        QTest::newRow("2 programs, 40 rows each") << 2 << 40;
        QTest::newRow("6 programs, 12 rows each") << 6 << 12;
    }

    void concurrentLearners()
    {
        QFETCH(int, programs);
        QFETCH(int, rowsEach);

        const QByteArray seed = "kept line\ngb\t00000001\t1024\tHandheld\n";
        QVERIFY(QDir().mkpath(QFileInfo(learnedCartridgesPath()).path()));
        QVERIFY(writeFile(learnedCartridgesPath(), seed));

        std::vector<std::unique_ptr<QProcess>> children;
        for (int p = 0; p < programs; ++p) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start(selfPath, {QStringLiteral("--learn"), QString::number(1000 * (p + 1)),
                                              QString::number(rowsEach)});
            QVERIFY(children.back()->waitForStarted());
        }
        // All started and waiting for their line: go. A QProcess writes
        // only while it is waited on, so each line is pushed out at once.
        for (const auto &child : children) {
            QCOMPARE(child->write("go\n"), qint64(3));
            QVERIFY(child->waitForBytesWritten(10000));
            child->closeWriteChannel();
        }
        for (const auto &child : children) {
            QVERIFY(child->waitForFinished(120000));
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                     child->readAllStandardError().constData());
        }

        const QByteArray text = readFile(learnedCartridgesPath());
        int missing = 0;
        for (int p = 0; p < programs; ++p) {
            for (int i = 0; i < rowsEach; ++i) {
                const quint32 key = quint32(1000 * (p + 1) + i);
                const std::optional<LearnedCartridge> row = findLearnedRow(text, QStringLiteral("md"), key);
                if (!row || row->name != QStringLiteral("Cart %1").arg(key) || row->size != 1024u * (key % 64 + 1))
                    ++missing;
            }
        }
        QCOMPARE(missing, 0);
        QVERIFY(text.startsWith(seed));
        QCOMPARE(text.count('\n'), 2 + programs * rowsEach);
    }

private:
    PrivateHome home;
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--learn") == 0)
        return learnChild(argv[2], argv[3]);
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0)
        return probeChild();
    QCoreApplication app(argc, argv);
    LearnedCartridgesTests tests;
    tests.selfPath = QCoreApplication::applicationFilePath();
    return QTest::qExec(&tests, argc, argv);
}

#include "test_learned_cartridges.moc"
