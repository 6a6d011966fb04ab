// Reading a file that outside hands named, against the real file system:
// regular files within and above the bound, and everything that is not a
// regular file (FIFOs with and without a writer, devices, a socket, a
// folder), none of which may block or be read.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/OutsideFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of `size` bytes that holds `start` at its start and nothing more on
// the disk: the rest is a hole.
bool writeSparse(const QString &path, const QByteArray &start, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() && file.resize(size);
}

}   // namespace

class OutsideFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void read_data();
    void read();
    void nullPointers();

private:
    // Makes what the row names at `path`; false when the test cannot.
    bool make(const QString &kind, const QString &path);

    QTemporaryDir m_dir;
    int m_fifoWriter = -1;   // the write end held open for "fifo with a writer"
    int m_socket = -1;
};

void OutsideFileTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void OutsideFileTest::cleanupTestCase()
{
    if (m_fifoWriter >= 0)
        ::close(m_fifoWriter);
    if (m_socket >= 0)
        ::close(m_socket);
}

bool OutsideFileTest::make(const QString &kind, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("text"))
        return writeFile(path, "line one\nline two\n");
    if (kind == QLatin1String("empty"))
        return writeFile(path, QByteArray());
    if (kind == QLatin1String("100 bytes"))
        return writeFile(path, QByteArray(100, 'x'));
    if (kind == QLatin1String("101 bytes"))
        return writeFile(path, QByteArray(101, 'x'));
    if (kind == QLatin1String("1 MiB and 1 byte"))
        return writeSparse(path, "head", MiB + 1);
    if (kind == QLatin1String("link to text"))
        return writeFile(path + QStringLiteral(".target"), "through the link") &&
               QFile::link(path + QStringLiteral(".target"), path);
    if (kind == QLatin1String("missing"))
        return true;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("fifo with a writer")) {
        // O_RDWR opens a FIFO at once on Linux: a writer that stays, with
        // bytes waiting in the pipe.
        if (::mkfifo(native.constData(), 0600) != 0)
            return false;
        m_fifoWriter = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        return m_fifoWriter >= 0 && ::write(m_fifoWriter, "waiting", 7) == 7;
    }
    if (kind == QLatin1String("link to a fifo"))
        return ::mkfifo(QFile::encodeName(path + QStringLiteral(".fifo")).constData(), 0600) == 0 &&
               QFile::link(path + QStringLiteral(".fifo"), path);
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("socket")) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_socket < 0 || size_t(native.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        return ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
               ::listen(m_socket, 1) == 0;
    }
    if (kind == QLatin1String("unreadable"))
        return writeFile(path, "secret") && QFile::setPermissions(path, QFileDevice::Permissions());
    return false;
}

// Each row makes something at a path (or names a path of the system) and
// reads it with a bound: either the bytes come back whole, or the read
// fails with exactly the message given (a trailing "*" stands for the
// reason the system gives) and the output is left alone.
void OutsideFileTest::read_data()
{
    QTest::addColumn<QString>("kind");       // what make() puts at the path
    QTest::addColumn<QString>("name");       // file name under the folder, or an absolute path
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");   // when ok: what was read (null: not compared)
    QTest::addColumn<QString>("error");      // when not ok: "%1" stands for the path

    const QString notRegular = QStringLiteral("%1 is not a regular file");
    const QString cannotRead = QStringLiteral("%1: cannot be read: *");

    QTest::newRow("text file") << "text" << "plain.txt" << 1000ll << true << QByteArray("line one\nline two\n")
                               << QString();
    QTest::newRow("empty file") << "empty" << "empty.txt" << 1000ll << true << QByteArray("") << QString();
    QTest::newRow("empty file, bound 0") << "empty" << "empty0.txt" << 0ll << true << QByteArray("") << QString();
    QTest::newRow("exactly the bound") << "100 bytes" << "100.bin" << 100ll << true << QByteArray(100, 'x')
                                       << QString();
    QTest::newRow("one byte above the bound")
        << "101 bytes" << "101.bin" << 100ll << false << QByteArray() << "%1 is larger than 100 bytes";
    QTest::newRow("above a bound in MiB, a hole on the disk")
        << "1 MiB and 1 byte" << "sparse.bin" << MiB << false << QByteArray() << "%1 is larger than 1 MiB";
    QTest::newRow("a name outside ASCII") << "text" << "liste é ü.dat" << 1000ll << true
                                          << QByteArray("line one\nline two\n") << QString();
    QTest::newRow("symbolic link to a file") << "link to text" << "link.txt" << 1000ll << true
                                             << QByteArray("through the link") << QString();

    QTest::newRow("missing") << "missing" << "missing.txt" << 1000ll << false << QByteArray() << cannotRead;
    QTest::newRow("missing, path as given") << "missing" << "./sub/../missing2.txt" << 1000ll << false
                                            << QByteArray() << cannotRead;
    QTest::newRow("unreadable") << "unreadable" << "unreadable.txt" << 1000ll << false << QByteArray()
                                << cannotRead;
    QTest::newRow("folder") << "folder" << "folder.dat" << 1000ll << false << QByteArray() << notRegular;
    QTest::newRow("fifo without a writer") << "fifo" << "list.fifo" << 1000ll << false << QByteArray()
                                           << notRegular;
    QTest::newRow("fifo with a writer") << "fifo with a writer" << "written.fifo" << 1000ll << false
                                        << QByteArray() << notRegular;
    QTest::newRow("symbolic link to a fifo") << "link to a fifo" << "fifo-link.dat" << 1000ll << false
                                             << QByteArray() << notRegular;
    QTest::newRow("symbolic link to /dev/zero") << "link to /dev/zero" << "zero.dat" << 1000ll << false
                                                << QByteArray() << notRegular;
    QTest::newRow("socket") << "socket" << "list.sock" << 1000ll << false << QByteArray() << notRegular;
    QTest::newRow("/dev/zero") << "system" << "/dev/zero" << 512 * MiB << false << QByteArray() << notRegular;
    QTest::newRow("/dev/null") << "system" << "/dev/null" << 1000ll << false << QByteArray() << notRegular;

    // procfs files say they hold 0 bytes and hold more: the bytes
    // themselves must keep to the bound.
    QTest::newRow("longer than its size says, above the bound")
        << "system" << "/proc/self/maps" << 16ll << false << QByteArray() << "%1 is larger than 16 bytes";
    QTest::newRow("longer than its size says, within the bound")
        << "system" << "/proc/self/status" << MiB << true << QByteArray() << QString();
}

void OutsideFileTest::read()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(qint64, maxBytes);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    const QString path = QDir::isAbsolutePath(name) ? name : m_dir.path() + QLatin1Char('/') + name;
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("root reads a file without read permission");
    if (kind == QLatin1String("system")) {
        if (!QFileInfo::exists(path))
            QSKIP("this system has no such file");
    } else {
        QVERIFY2(make(kind, path), qPrintable(path));
    }

    QByteArray read("left alone");
    QString message("left alone");
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(readOutsideFile(path, maxBytes, &read, &message), ok);
    // Nothing here waits for anybody: a FIFO is refused, not waited on.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    if (ok) {
        QCOMPARE(message, QStringLiteral("left alone"));
        QVERIFY(read.size() <= maxBytes);
        if (!bytes.isNull())
            QCOMPARE(read, bytes);
        else
            QVERIFY(!read.isEmpty());
        return;
    }
    QCOMPARE(read, QByteArray("left alone"));
    const QString expected = error.arg(path);
    if (expected.endsWith(QLatin1Char('*'))) {
        QVERIFY2(message.startsWith(expected.chopped(1)), qPrintable(message));
        QVERIFY2(message.size() > expected.size(), qPrintable(message));
    } else {
        QCOMPARE(message, expected);
    }
}

// Either output may be left out.
void OutsideFileTest::nullPointers()
{
    const QString path = m_dir.filePath(QStringLiteral("null-pointers.txt"));
    QVERIFY(writeFile(path, "abc"));
    QVERIFY(readOutsideFile(path, 10, nullptr, nullptr));
    QVERIFY(!readOutsideFile(path, 2, nullptr, nullptr));
    QString error;
    QVERIFY(!readOutsideFile(m_dir.path(), 10, nullptr, &error));
    QCOMPARE(error, m_dir.path() + QStringLiteral(" is not a regular file"));
    QByteArray bytes;
    QVERIFY(readOutsideFile(path, 3, &bytes, nullptr));
    QCOMPARE(bytes, QByteArray("abc"));
}

QTEST_GUILESS_MAIN(OutsideFileTest)
#include "test_outside_file.moc"
