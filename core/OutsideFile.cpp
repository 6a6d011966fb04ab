#include "core/OutsideFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// QByteArray holds up to 2^31 bytes less its header; the bound never asks
// for more.
constexpr qint64 kLargestBuffer = std::numeric_limits<int>::max() - 64;

// Bytes are read in pieces of at most this much beyond what the file's size
// announced, so a file that reports a wrong size costs memory step by step.
constexpr qint64 kGrowthStep = 1024 * 1024;

QString largerThan(const QString &path, qint64 maxBytes)
{
    constexpr qint64 mib = 1024 * 1024;
    if (maxBytes >= mib && maxBytes % mib == 0)
        return QStringLiteral("%1 is larger than %2 MiB").arg(path).arg(maxBytes / mib);
    return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
}

QString notRegular(const QString &path)
{
    return QStringLiteral("%1 is not a regular file").arg(path);
}

QString cannotRead(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: cannot be read: %2").arg(path, reason);
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

#ifndef _WIN32

// Closes the descriptor when the read ends, whichever way.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// read() that carries on after a signal.
ssize_t readSome(int fd, char *into, size_t count)
{
    ssize_t n;
    do {
        n = ::read(fd, into, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

#endif

}   // namespace

bool readOutsideFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    maxBytes = std::clamp<qint64>(maxBytes, 0, kLargestBuffer);
#ifdef _WIN32
    // Windows has no FIFOs to block on in the file system; a path that is
    // not a plain file (a folder, a device name such as NUL or COM1) is
    // refused before it is opened.
    if (!QFileInfo(path).isFile())
        return fail(error, QFileInfo::exists(path) ? notRegular(path)
                                                   : cannotRead(path, QStringLiteral("No such file")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, cannotRead(path, file.errorString()));
    if (file.size() > maxBytes)
        return fail(error, largerThan(path, maxBytes));
    QByteArray data = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        return fail(error, cannotRead(path, file.errorString()));
    // One byte more tells a file that grew while read.
    if (data.size() == maxBytes && !file.read(1).isEmpty())
        return fail(error, largerThan(path, maxBytes));
    if (bytes)
        *bytes = data;
    return true;
#else
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading then returns at once instead of
    // waiting for a writer; on a regular file it changes nothing.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int openError = errno;
        // A socket cannot be opened at all (ENXIO); say what it is.
        struct stat named;
        if (::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            return fail(error, notRegular(path));
        return fail(error, cannotRead(path, qt_error_string(openError)));
    }
    // What was opened, not what the path named a moment before: the path
    // may have been replaced in between.
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0)
        return fail(error, cannotRead(path, qt_error_string(errno)));
    if (!S_ISREG(opened.st_mode))
        return fail(error, notRegular(path));
    if (opened.st_size > maxBytes)
        return fail(error, largerThan(path, maxBytes));

    QByteArray data;
    data.resize(int(opened.st_size));
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            // The buffer holds what the size announced: one byte more tells
            // the end from a file that grew or reported too small a size.
            char extra;
            const ssize_t n = readSome(fd.get(), &extra, 1);
            if (n < 0)
                return fail(error, cannotRead(path, qt_error_string(errno)));
            if (n == 0)
                break;
            if (got >= maxBytes)
                return fail(error, largerThan(path, maxBytes));
            data.resize(int(std::min(maxBytes, got + kGrowthStep)));
            data[int(got)] = extra;
            ++got;
            continue;
        }
        const ssize_t n = readSome(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0)
            return fail(error, cannotRead(path, qt_error_string(errno)));
        if (n == 0)
            break;
        got += n;
    }
    data.resize(int(got));
    if (bytes)
        *bytes = data;
    return true;
#endif
}
