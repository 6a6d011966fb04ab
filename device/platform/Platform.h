// What the device link asks of the operating system. One implementation per
// system (PlatformLinux.cpp, PlatformWindows.cpp), chosen by CMake; no other
// file of the link makes a system call.
#pragma once

#include "device/DeviceLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }
constexpr char kPathSeparator = '\\';
#else
inline bool isPathSeparator(char c) { return c == '/'; }
constexpr char kPathSeparator = '/';
#endif

// Opens `path`, reads `length` bytes at `offset` past the system cache in one
// transfer and closes it again. Anything but a regular file is refused
// without blocking (a FIFO, a device). The destination is page-aligned.
// Returns the bytes read (fewer at the end of the file), -1 on failure.
long long readUnbuffered(const char *path, uint8_t *destination, uint32_t length, uint32_t offset);

// Empties the regular file `path` (created first when missing and `create`
// is set), writes `length` bytes in one write and has them on the device
// before the file is closed. Anything but a regular file is refused, without
// blocking and before a byte is written. A write cut short is a failure: the
// rest is not sent after it, since the device takes each write as a command.
// Returns `length`, -1 on failure.
long long writeFileSynced(const char *path, const uint8_t *data, uint32_t length, bool create);

// Whether `path` names a regular file (following links).
bool isRegularFile(const char *path);

// Writes a temporary file beside `utf8Path`, syncs it and renames it over the
// target (or, without `replace`, to the target's name only where no file has
// it); on failure removes the temporary file and says why in `error`. The
// temporary file's name is short and its own, so any valid target works.
bool replaceFile(const std::string &utf8Path, const uint8_t *data, size_t length, bool replace,
                 std::string *error);
// What checkSaveTarget checks (see DeviceLink.h), in the system's terms.
bool checkSaveTarget(const std::string &utf8Path, bool replace, std::string *error);
// Why a regular file saved at `utf8Path` may not take the place of what has
// that name now (see checkReplaceable in DeviceLink.h); empty when it may.
// checkSaveTarget and replaceFile refuse for the same reason.
std::string refusalToReplace(const std::string &utf8Path);

// Asks the system to back a large buffer (aligned to kLargePage, a whole
// number of them) with large pages where it can: a dump's first pass over
// its freshly read megabytes then takes a page fault every 2 MiB instead of
// every 4 KiB. Nothing happens where the system cannot.
constexpr size_t kLargePage = size_t(2) << 20;
void adviseLargePages(void *memory, size_t length);

// Drive roots that discovery may test, in scan order.
std::vector<std::string> listDrives();
bool isRemovableDrive(const std::string &drive);
// False when the system could not tell; an unlabelled drive gives true and "".
bool driveVolumeLabel(const std::string &drive, std::string &label);

// Text that changes when another file system is mounted at `drive`; empty
// when the system cannot tell.
std::string driveMountIdentity(const std::string &drive);

// Takes the lock of the dumper at the drive folder `drive` without waiting:
// a lock on the dumper itself, which every process of every user on the
// machine meets. When held, `handle` is what unlockDrive lets go of; when
// the lock cannot be had at all, `why` says why.
DeviceLock::State lockDrive(const std::string &drive, intptr_t &handle, std::string &why);
void unlockDrive(intptr_t handle);

// Counts of the reads above, so tests can tell how a read reached the device.
struct IoCounters {
    std::atomic<uint64_t> opens{0};          // files opened for reading
    std::atomic<uint64_t> directReads{0};    // reads that bypassed the cache
    std::atomic<uint64_t> bufferedReads{0};  // reads after dropping the cached range
};
inline IoCounters &ioCounters()
{
    static IoCounters counters;
    return counters;
}

} // namespace platform
