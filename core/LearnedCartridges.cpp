#include "core/LearnedCartridges.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>

#include "core/OutsideFile.h"
#include "core/UserFolders.h"

#ifdef _WIN32
#include <QLockFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A console key: a short word of lower-case letters and digits.
bool isConsoleKey(const QString &field)
{
    if (field.isEmpty() || field.size() > 16)
        return false;
    for (const QChar c : field) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

// A name from a list goes into one field of one line.
QString oneLine(const QString &name)
{
    QString clean;
    for (const QChar c : name)
        clean += (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029)) ? QChar(' ') : c;
    return clean.trimmed();
}

// Calls `visit` with each line of `text` (without its line break) until it
// returns false. A last line without a line break is a line too.
template <typename Visit>
void forEachLine(const QByteArray &text, Visit visit)
{
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (!visit(text.mid(start, end - start)))
            return;
        start = end + 1;
    }
}

std::optional<LearnedCartridge> parseLine(const QByteArray &line)
{
    return parseLearnedRow(QString::fromUtf8(line).trimmed());
}

QString lockPath()
{
    return QFileInfo(learnedCartridgesPath()).dir().filePath(QStringLiteral("learned-cartridges.lock"));
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The lock that every program reading or rewriting the file meets: an
// exclusive one for a learn, a shared one for a read. Held until destroyed.
class LearnLock {
public:
    LearnLock() = default;
    LearnLock(const LearnLock &) = delete;
    LearnLock &operator=(const LearnLock &) = delete;
#ifdef _WIN32
    // Windows: a QLockFile, which learns take; reads go without, the file
    // being replaced whole.
    bool acquire(bool exclusive, QString *error)
    {
        if (!exclusive)
            return true;
        lock_.reset(new QLockFile(lockPath()));
        if (lock_->tryLock(learnLockWaitMs))
            return true;
        return fail(error, heldTooLong());
    }

private:
    std::unique_ptr<QLockFile> lock_;
#else
    ~LearnLock()
    {
        if (fd_ >= 0)
            ::close(fd_);   // releases the lock
    }

    // A learn creates the lock file (0600); a read only opens one that is
    // there and goes without when there is none yet. O_NOFOLLOW: a symbolic
    // link planted there is refused rather than followed; O_NONBLOCK: a
    // FIFO planted there cannot block the open.
    bool acquire(bool exclusive, QString *error)
    {
        const QString path = lockPath();
        const QByteArray native = QFile::encodeName(path);
        const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (exclusive ? O_CREAT : 0);
        fd_ = ::open(native.constData(), flags, 0600);
        if (fd_ < 0) {
            if (!exclusive && errno == ENOENT)
                return true;
            return fail(error, QStringLiteral("%1 cannot be opened: %2").arg(path, qt_error_string(errno)));
        }
        struct stat opened;
        if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode))
            return fail(error, QStringLiteral("%1 is not a regular file").arg(path));
        // Waits in short steps, up to a bound: a learn takes milliseconds,
        // and a program stopped while holding the lock must not hang this one.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return fail(error, QStringLiteral("%1 cannot be locked: %2").arg(path, qt_error_string(errno)));
            if (waited.elapsed() >= learnLockWaitMs)
                return fail(error, heldTooLong());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    int fd_ = -1;
#endif
    static QString heldTooLong()
    {
        return QStringLiteral("another program kept %1 locked for more than %2 seconds")
            .arg(lockPath())
            .arg(learnLockWaitMs / 1000);
    }
};

}   // namespace

std::optional<LearnedCartridge> parseLearnedRow(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 4 || fields[3].isEmpty())
        return std::nullopt;
    LearnedCartridge row;
    if (!isConsoleKey(fields[0]))
        return std::nullopt;
    row.console = fields[0];
    bool keyOk = false, sizeOk = false;
    row.key = fields[1].toUInt(&keyOk, 16);
    row.size = fields[2].toUInt(&sizeOk, 10);
    if (!keyOk || fields[1].size() > 8 || !sizeOk || row.size == 0)
        return std::nullopt;
    row.name = fields[3];
    return row;
}

std::optional<LearnedCartridge> findLearnedRow(const QByteArray &text, const QString &console, quint32 key,
                                               quint32 maxSize)
{
    std::optional<LearnedCartridge> found;
    forEachLine(text, [&](const QByteArray &line) {
        const std::optional<LearnedCartridge> row = parseLine(line);
        if (row && row->console == console && row->key == key && (maxSize == 0 || row->size <= maxSize)) {
            found = row;
            return false;
        }
        return true;
    });
    return found;
}

std::optional<QByteArray> withLearnedRow(const QByteArray &text, const LearnedCartridge &cartridge)
{
    const QString name = oneLine(cartridge.name);
    if (name.isEmpty() || cartridge.size == 0 || !isConsoleKey(cartridge.console))
        return std::nullopt;
    // One arg() for all: a name holding "%1" stays as it is.
    const QByteArray row = QStringLiteral("%1\t%2\t%3\t%4\n")
                               .arg(cartridge.console, QStringLiteral("%1").arg(cartridge.key, 8, 16, QLatin1Char('0')),
                                    QString::number(cartridge.size), name)
                               .toUtf8();
    QByteArray updated;
    updated.reserve(text.size() + row.size() + 1);
    bool placed = false;
    forEachLine(text, [&](const QByteArray &line) {
        const std::optional<LearnedCartridge> old = parseLine(line);
        if (old && old->console == cartridge.console && old->key == cartridge.key) {
            if (!placed)
                updated += row;
            placed = true;
        } else {
            updated += line;
            updated += '\n';
        }
        return true;
    });
    if (!placed)
        updated += row;
    return updated;
}

QString learnedCartridgesPath()
{
    return userDataFolder() + QStringLiteral("/Harix/harix-dumper/learned-cartridges.txt");
}

std::optional<LearnedCartridge> findLearnedCartridge(const QString &console, quint32 key, quint32 maxSize)
{
    // Without the lock (held too long by another program) the read still
    // sees one whole version: a learn replaces the file by a rename.
    LearnLock lock;
    lock.acquire(false, nullptr);
    QByteArray text;
    if (!readOutsideFile(learnedCartridgesPath(), maxLearnedFileBytes, &text, nullptr))
        return std::nullopt;
    return findLearnedRow(text, console, key, maxSize);
}

bool rememberLearnedCartridge(const LearnedCartridge &cartridge, QString *error)
{
    if (!withLearnedRow(QByteArray(), cartridge))
        return fail(error, QStringLiteral("a cartridge needs a console, a size and a name to be learned"));
    const QString path = learnedCartridgesPath();
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("%1 cannot be created").arg(folder));

    // Read, changed and written under the lock: a learn of another program
    // meanwhile would otherwise be overwritten by this one.
    LearnLock lock;
    if (!lock.acquire(true, error))
        return false;
    QByteArray text;
    const QFileInfo info(path);
    // No file yet is an empty one; anything else must read whole, or the
    // rewrite would drop what could not be read.
    if ((info.exists() || info.isSymLink()) && !readOutsideFile(path, maxLearnedFileBytes, &text, error))
        return false;
    const std::optional<QByteArray> updated = withLearnedRow(text, cartridge);
    if (updated->size() > maxLearnedFileBytes)
        return fail(error, QStringLiteral("%1 would grow larger than %2 MiB").arg(path).arg(maxLearnedFileBytes >> 20));

    // Written whole and renamed into place: a crash never leaves half a table.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*updated) != updated->size() || !file.commit())
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return true;
}
