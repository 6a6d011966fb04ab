// The device link on Linux: mount points stand for drive letters, O_DIRECT
// for FILE_FLAG_NO_BUFFERING, fdatasync for the device seeing a command.
#include "device/platform/Platform.h"

#include "device/platform/LinuxMounts.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, so that a failing close (a FUSE flush, say) is seen.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string systemMessage(int error) { return std::generic_category().message(error); }

// Fails a step: what failed and the system's reason, where asked for.
bool failWith(std::string *error, const std::string &what, int code)
{
    if (error)
        *error = what + ": " + systemMessage(code);
    return false;
}

// A file to save, split into its folder ("." for a bare name) and its name
// there: every step of a save names its file relative to the folder.
struct SaveTarget {
    std::string folder;
    std::string name;
};

SaveTarget splitSaveTarget(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Creates a new file in `dir` named ".harix-<pid>-<middle><n><suffix>",
// named apart from the target: a name built on it could pass the system's
// limit on a file name when the target does not. Its descriptor, or -1 with
// errno set.
int createUniqueFile(int dir, const char *middle, const char *suffix, mode_t mode, std::string &name)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".harix-" + std::to_string(::getpid()) + "-" + middle + std::to_string(serial++) + suffix;
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

ssize_t preadOnce(int fd, uint8_t *destination, uint32_t length, uint32_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, destination, length, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

// Drops the range from the page cache first, so the read still reaches the device.
ssize_t preadUncached(int fd, uint8_t *destination, uint32_t length, uint32_t offset)
{
    ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    ioCounters().bufferedReads++;
    return preadOnce(fd, destination, length, offset);
}

bool writeAll(int fd, const uint8_t *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// O_NONBLOCK: opening a FIFO for reading would wait for a writer.
int openForReading(const char *path, bool &direct)
{
    direct = true;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECT);
    if (fd >= 0 || errno != EINVAL)
        return fd;
    // This file system refuses O_DIRECT altogether.
    direct = false;
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Whether an open file is a regular file. Its type never changes while it
// is open, so the attributes the kernel got with the open tell it: a file
// system that serves fresh attributes only from its server (FUSE, a network
// share) is not asked again, one round trip less per device access.
bool isRegularOpenFile(int fd)
{
#ifdef STATX_TYPE
    struct statx known;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &known) == 0)
        return (known.stx_mask & STATX_TYPE) != 0 && S_ISREG(known.stx_mode);
    if (errno != ENOSYS)
        return false;
#endif
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Only a regular file is a device file; the open was non-blocking so that a
// FIFO or device could be told apart at all, and reads block again now.
bool keepRegularOnly(int fd)
{
    if (!isRegularOpenFile(fd))
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// renameat() within one folder that fails with EEXIST where the target
// exists. File systems without RENAME_NOREPLACE get a hard link instead, and
// those without links (FAT) a check just before the rename.
int renameNoReplace(int folder, const char *from, const char *to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(folder, from, folder, to, 0) == 0)
        return ::unlinkat(folder, from, 0);
    if (errno != EPERM && errno != EOPNOTSUPP)
        return -1;
    struct stat existing;
    if (::fstatat(folder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from, folder, to);
}

// What a file of this kind is, in words; a regular file is none of these.
const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// Why a regular file saved as `name` in `dir` may not take the place of what
// has that name now; empty when it may. A rename would put the file in the
// place of a device node, a FIFO or a socket (or fail on a folder): only a
// regular file may be replaced. A link is judged by what it points at; a
// link to nothing is left to the caller.
std::string refusalToReplaceAt(int dir, const std::string &name, const std::string &utf8Path)
{
    struct stat entry;
    if (::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    struct stat followed = entry;
    const bool link = S_ISLNK(entry.st_mode);
    if (link && ::fstatat(dir, name.c_str(), &followed, 0) != 0)
        return {};
    if (S_ISREG(followed.st_mode))
        return {};
    return "cannot save to " + utf8Path + ": it is " + (link ? "a link to " : "") + kindOf(followed.st_mode) +
           ", not a regular file";
}

bool refuse(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

std::vector<MountEntry> currentMounts()
{
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return parseMountInfo(text.str());
}

// The mount that holds `path`: the longest mount point that contains it, the
// topmost one where several share that point.
bool findMount(const std::string &path, MountEntry &found)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    const std::string target = resolved;
    bool any = false;
    for (MountEntry &entry : currentMounts()) {
        const std::string &mp = entry.mountPoint;
        const bool contains = target == mp || mp == "/" ||
                              (target.size() > mp.size() && target.compare(0, mp.size(), mp) == 0 &&
                               target[mp.size()] == '/');
        if (contains && (!any || mp.size() >= found.mountPoint.size())) {
            found = std::move(entry);
            any = true;
        }
    }
    return any;
}

std::string firstLine(const std::string &path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

long long readUnbuffered(const char *path, uint8_t *destination, uint32_t length, uint32_t offset)
{
    bool direct = true;
    FileDescriptor fd(openForReading(path, direct));
    if (!fd.valid() || !keepRegularOnly(fd.get()))
        return -1;
    ioCounters().opens++;

    ssize_t got;
    if (direct) {
        got = preadOnce(fd.get(), destination, length, offset);
        if (got >= 0) {
            ioCounters().directReads++;
        } else if (errno == EINVAL) {
            // The file system wants a stricter alignment than this read has.
            const int flags = ::fcntl(fd.get(), F_GETFL);
            if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_DIRECT) < 0)
                return -1;
            got = preadUncached(fd.get(), destination, length, offset);
        }
    } else {
        got = preadUncached(fd.get(), destination, length, offset);
    }
    return got < 0 ? -1 : static_cast<long long>(got);
}

long long writeFileSynced(const char *path, const uint8_t *data, uint32_t length, bool create)
{
    // Emptied by the open itself, as the dumper expects of a command write
    // (some file systems serve O_TRUNC but no separate truncate). O_TRUNC
    // does nothing to a FIFO or a device, which are refused right after.
    FileDescriptor fd(::open(path, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0666));
    if (!fd.valid() || !keepRegularOnly(fd.get()))
        return -1;
    ssize_t written;
    do
        written = ::write(fd.get(), data, length);
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(length))
        return -1;
    // A command left in the page cache would reach the device after the next read.
    if (::fdatasync(fd.get()) != 0 || !fd.close())
        return -1;
    return written;
}

void adviseLargePages(void *memory, size_t length)
{
    // Transparent huge pages in "madvise" mode: only where asked. A refusal
    // (no huge pages here) leaves ordinary pages, which work the same.
    ::madvise(memory, length, MADV_HUGEPAGE);
}

bool isRegularFile(const char *path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool checkSaveTarget(const std::string &utf8Path, bool replace, std::string *error)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    if (at.name.empty() || at.name == "." || at.name == "..")
        return failWith(error, "cannot save to " + utf8Path, EISDIR);
    FileDescriptor dir(::open(at.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return failWith(error, "cannot create a file in " + at.folder, errno);
    struct stat target;
    if (::fstatat(dir.get(), at.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        struct stat followed;
        if (S_ISLNK(target.st_mode) && ::fstatat(dir.get(), at.name.c_str(), &followed, 0) != 0)
            return failWith(error, "cannot save to " + utf8Path + ", a link to nothing", errno);
        const std::string refusal = refusalToReplaceAt(dir.get(), at.name, utf8Path);
        if (!refusal.empty())
            return refuse(error, refusal);
        if (!replace)
            return failWith(error, "will not replace " + utf8Path, EEXIST);
    } else if (errno != ENOENT) {
        return failWith(error, "cannot save to " + utf8Path, errno);
    }
    // The folder takes a new file: made and removed at once.
    std::string probe;
    const int fd = createUniqueFile(dir.get(), "probe-", "", 0600, probe);
    if (fd < 0)
        return failWith(error, "cannot create a file in " + at.folder, errno);
    ::close(fd);
    ::unlinkat(dir.get(), probe.c_str(), 0);
    return true;
}

std::string refusalToReplace(const std::string &utf8Path)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    FileDescriptor dir(::open(at.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || at.name.empty())
        return {};
    return refusalToReplaceAt(dir.get(), at.name, utf8Path);
}

bool replaceFile(const std::string &utf8Path, const uint8_t *data, size_t length, bool replace,
                 std::string *error)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    if (at.name.empty())
        return failWith(error, "cannot save to " + utf8Path, EISDIR);

    // Every step names its file relative to the folder: the temporary file's
    // name is short, but a path built from it could pass the system's limit
    // where the target's own path does not.
    FileDescriptor dir(::open(at.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return failWith(error, "cannot create a file in " + at.folder, errno);
    std::string temporary;
    const int fdNumber = createUniqueFile(dir.get(), "", ".part", 0666, temporary);
    if (fdNumber < 0)
        return failWith(error, "cannot create a file in " + at.folder, errno);

    FileDescriptor fd(fdNumber);
    int code = 0;
    std::string what;
    if (!writeAll(fd.get(), data, length) || ::fsync(fd.get()) != 0 || !fd.close()) {
        code = errno;
        what = "cannot write " + utf8Path;
    } else {
        // What has the target's name is looked at as late as can be, just
        // before the rename.
        what = refusalToReplaceAt(dir.get(), at.name, utf8Path);
        if (what.empty() && (replace ? ::renameat(dir.get(), temporary.c_str(), dir.get(), at.name.c_str())
                                     : renameNoReplace(dir.get(), temporary.c_str(), at.name.c_str())) != 0) {
            code = errno;
            what = (replace || code != EEXIST ? "cannot replace " : "will not replace ") + utf8Path;
        }
    }
    if (!what.empty()) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return code != 0 ? failWith(error, what, code) : refuse(error, what);
    }
    // The rename itself lives in the folder.
    ::fsync(dir.get());
    return true;
}

std::vector<std::string> listDrives()
{
    // Only the topmost mount at each point is reachable.
    std::map<std::string, MountEntry> topmost;
    for (MountEntry &entry : currentMounts())
        topmost[entry.mountPoint] = std::move(entry);
    std::vector<std::string> drives;
    for (const auto &[mountPoint, entry] : topmost) {
        if (entry.major != 0 && entry.root == "/")
            drives.push_back(mountPoint);
    }
    return drives;   // std::map keeps them in ascending order
}

bool isRemovableDrive(const std::string &drive)
{
    MountEntry mount;
    if (!findMount(drive, mount) || mount.major == 0)
        return false;
    char resolved[PATH_MAX];
    const std::string link = "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    if (!::realpath(link.c_str(), resolved))
        return false;
    std::string device = resolved;
    if (device.find("/usb") != std::string::npos)
        return true;
    // `removable` sits on the whole disk; a partition's folder lies inside the disk's.
    if (::access((device + "/partition").c_str(), F_OK) == 0)
        device.erase(device.rfind('/'));
    return firstLine(device + "/removable") == "1";
}

bool driveVolumeLabel(const std::string &drive, std::string &label)
{
    MountEntry mount;
    if (!findMount(drive, mount))
        return false;
    label.clear();
    if (mount.major == 0) {
        // A FUSE program names itself through its fsname: that is its label,
        // unless it is the path of a device the program serves.
        if (isFuseMount(mount) && !mount.source.empty() && mount.source[0] != '/')
            label = mount.source;
        return true;
    }
    // Without udev there is no by-label folder: the drive has no label then.
    const char *byLabel = "/dev/disk/by-label";
    DIR *dir = ::opendir(byLabel);
    if (!dir)
        return true;
    const dev_t device = makedev(mount.major, mount.minor);
    while (const dirent *item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (::stat((std::string(byLabel) + "/" + name).c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
            info.st_rdev == device) {
            label = unescapeUdevName(name);
            break;
        }
    }
    ::closedir(dir);
    return true;
}

std::string driveMountIdentity(const std::string &drive)
{
    struct stat info;
    MountEntry mount;
    if (::stat(drive.c_str(), &info) != 0 || !findMount(drive, mount))
        return {};
    return "mount " + std::to_string(mount.id) + " dev " + std::to_string(major(info.st_dev)) + ":" +
           std::to_string(minor(info.st_dev));
}

DeviceLock::State lockDrive(const std::string &drive, intptr_t &handle, std::string &why)
{
    // The lock is the dumper's drive folder itself: every path to it, and
    // every process of every user who can read it, meets the same lock, and
    // nothing is created anywhere. flock belongs to the open file
    // description: a second open in this process is refused like another
    // process, and the kernel lets go when the process ends however it ends.
    FileDescriptor fd(::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        why = drive + ": " + std::strerror(errno);
        return DeviceLock::State::Unavailable;
    }
    int result;
    do
        result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK)
            return DeviceLock::State::Busy;
        why = drive + ": " + std::strerror(errno);
        return DeviceLock::State::Unavailable;
    }
    handle = fd.release();
    return DeviceLock::State::Held;
}

void unlockDrive(intptr_t handle)
{
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

} // namespace platform
