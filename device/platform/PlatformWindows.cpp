// The device link on Windows: drive letters D to Z, FILE_FLAG_NO_BUFFERING reads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "device/platform/Platform.h"
#include "device/platform/WindowsCalls.h"

#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace platform {

WindowsCalls &windowsCalls()
{
    static WindowsCalls calls;
    return calls;
}

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Closes now, so that a failing close is seen.
    bool close()
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

// An empty card reader answers a drive query with an "insert a disk" box
// unless critical errors are turned off; this thread's setting only.
class QuietDriveErrors {
public:
    QuietDriveErrors() { ok_ = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_) != 0; }
    ~QuietDriveErrors()
    {
        if (ok_)
            SetThreadErrorMode(old_, nullptr);
    }
    QuietDriveErrors(const QuietDriveErrors &) = delete;
    QuietDriveErrors &operator=(const QuietDriveErrors &) = delete;

private:
    DWORD old_ = 0;
    bool ok_ = false;
};

std::wstring widen(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

std::string narrow(const std::wstring &wide)
{
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::string systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = n && text ? narrow(std::wstring(text, n)) : std::string();
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

// Paths of any length: a drive-absolute path longer than MAX_PATH goes with the \\?\ prefix.
std::wstring systemPath(const std::string &utf8Path)
{
    std::wstring path = widen(utf8Path);
    for (wchar_t &c : path) {
        if (c == L'/')
            c = L'\\';
    }
    const bool driveAbsolute = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
    if (driveAbsolute && path.size() >= MAX_PATH - 12)
        path = L"\\\\?\\" + path;
    return path;
}

// What names a folder's lock: the volume serial number and file index, the
// same on every path to the folder; the upper-cased full path where the file
// system cannot tell its index. Empty when the folder cannot be reached.
std::wstring folderKey(const std::wstring &folder)
{
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    Handle handle(CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle.valid() && GetFileInformationByHandle(handle.get(), &info)) {
        wchar_t key[32];
        swprintf(key, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                 static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
        return key;
    }
    const DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(folder.c_str(), needed, &full[0], nullptr);
    if (n == 0 || n >= needed)
        return {};
    full.resize(n);
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    CharUpperBuffW(&full[0], static_cast<DWORD>(full.size()));
    // A path does not fit a file name: its FNV-1a hash does.
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : full) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t key[32];
    swprintf(key, 32, L"path-%016llx", static_cast<unsigned long long>(hash));
    return key;
}

bool writeAll(HANDLE h, const uint8_t *data, size_t length)
{
    while (length > 0) {
        const DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// Fails a step: what failed and the system's reason, where asked for.
bool failWith(std::string *error, const std::string &what, DWORD code)
{
    if (error)
        *error = what + ": " + systemMessage(code);
    return false;
}

// A file to save as the system names it, and its folder (with its last
// separator; empty for a bare name) and name there. All empty when the
// path cannot be converted.
struct SaveTarget {
    std::wstring path;
    std::wstring folder;
    std::wstring name;
};

SaveTarget splitSaveTarget(const std::string &utf8Path)
{
    SaveTarget at;
    at.path = systemPath(utf8Path);
    const size_t slash = at.path.find_last_of(L"\\:");
    at.folder = slash == std::wstring::npos ? L"" : at.path.substr(0, slash + 1);
    at.name = slash == std::wstring::npos ? at.path : at.path.substr(slash + 1);
    return at;
}

// Why a regular file saved at `at` may not take the place of what has that
// name now; empty when it may. Only a file on a disk may be replaced: a
// folder refuses the move, and a device (NUL, CON, COM1, \\.\NUL, which
// carry no attribute that says so) or a pipe would be written to or named
// over. A link is judged by what it points at.
std::string refusalAt(const SaveTarget &at, const std::string &utf8Path)
{
    const DWORD attributes = GetFileAttributesW(at.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "cannot save to " + utf8Path + ": it is a folder, not a regular file";
    // Opened for no access at all, only to ask the system what it is.
    Handle existing(CreateFileW(at.path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (existing.valid() && GetFileType(existing.get()) != FILE_TYPE_DISK)
        return "cannot save to " + utf8Path + ": it is a device or a pipe, not a regular file";
    return {};
}

bool refuse(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

// Creates a new file in `folder` named ".harix-<pid>-<middle><n><suffix>",
// named apart from the target: a name built on it could pass the system's
// limit on a file name or path when the target does not. Its handle, or
// INVALID_HANDLE_VALUE with the last error set.
HANDLE createUniqueFile(const std::wstring &folder, const wchar_t *middle, const wchar_t *suffix, DWORD attributes,
                        std::wstring &path)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + L".harix-" + std::to_wstring(GetCurrentProcessId()) + L"-" + middle +
               std::to_wstring(serial++) + suffix;
        const HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (made != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return made;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

} // namespace

long long readUnbuffered(const char *path, uint8_t *destination, uint32_t length, uint32_t offset)
{
    QuietDriveErrors quiet;
    Handle file(CreateFileW(systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr));
    // Only a file on a disk is a device file: not a pipe, not a console or NUL.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK)
        return -1;
    ioCounters().opens++;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!windowsCalls().setFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
        return -1;
    DWORD got = 0;
    if (!ReadFile(file.get(), destination, length, &got, nullptr))
        return -1;
    ioCounters().directReads++;
    return got;
}

long long writeFileSynced(const char *path, const uint8_t *data, uint32_t length, bool create)
{
    QuietDriveErrors quiet;
    // Emptied only once known to be a file on a disk: CREATE_ALWAYS would act first.
    Handle file(CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK || !SetEndOfFile(file.get()))
        return -1;
    DWORD written = 0;
    if (!WriteFile(file.get(), data, length, &written, nullptr) || written != length)
        return -1;
    // The device must have the command before the next read.
    if (!windowsCalls().flushFileBuffers(file.get()) || !file.close())
        return -1;
    return written;
}

void adviseLargePages(void *, size_t)
{
    // Large pages on Windows need a privilege that users lack: ordinary
    // pages it is.
}

bool isRegularFile(const char *path)
{
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool checkSaveTarget(const std::string &utf8Path, bool replace, std::string *error)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    if (at.name.empty())
        return failWith(error, "cannot save to " + utf8Path, ERROR_INVALID_NAME);
    const std::string refusal = refusalAt(at, utf8Path);
    if (!refusal.empty())
        return refuse(error, refusal);
    if (!replace && GetFileAttributesW(at.path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return failWith(error, "will not replace " + utf8Path, ERROR_FILE_EXISTS);
    // The folder takes a new file: made and removed at once.
    std::wstring probe;
    const HANDLE made = createUniqueFile(at.folder, L"probe-", L"",
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, probe);
    if (made == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return failWith(error, "cannot create a file beside " + utf8Path, code);
    }
    CloseHandle(made);
    return true;
}

std::string refusalToReplace(const std::string &utf8Path)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    return at.name.empty() ? std::string() : refusalAt(at, utf8Path);
}

bool replaceFile(const std::string &utf8Path, const uint8_t *data, size_t length, bool replace,
                 std::string *error)
{
    const SaveTarget at = splitSaveTarget(utf8Path);
    if (at.name.empty())
        return failWith(error, "cannot save to " + utf8Path, ERROR_INVALID_NAME);
    // Nothing is written, not even a temporary file, beside a device or a pipe.
    const std::string refusal = refusalAt(at, utf8Path);
    if (!refusal.empty())
        return refuse(error, refusal);
    std::wstring temporary;
    const HANDLE created = createUniqueFile(at.folder, L"", L".part", FILE_ATTRIBUTE_NORMAL, temporary);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return failWith(error, "cannot create a file beside " + utf8Path, code);
    }

    Handle file(created);
    DWORD code = ERROR_SUCCESS;
    std::string what;
    if (!writeAll(file.get(), data, length) || !windowsCalls().flushFileBuffers(file.get())) {
        code = GetLastError();
        what = "cannot write " + utf8Path;
    } else if (!file.close()) {
        code = GetLastError();
        what = "cannot write " + utf8Path;
    } else if (!MoveFileExW(temporary.c_str(), at.path.c_str(),
                            (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        what = "cannot replace " + utf8Path;
    }
    if (code != ERROR_SUCCESS) {
        if (file.valid())
            file.close();
        DeleteFileW(temporary.c_str());
        return failWith(error, what, code);
    }
    return true;
}

std::vector<std::string> listDrives()
{
    const DWORD mask = GetLogicalDrives();
    std::vector<std::string> drives;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (mask & (1u << (letter - 'A')))
            drives.push_back(std::string{letter, ':', '\\'});
    }
    return drives;
}

bool isRemovableDrive(const std::string &drive)
{
    QuietDriveErrors quiet;
    const std::wstring root = widen(drive);
    return !root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_REMOVABLE;
}

bool driveVolumeLabel(const std::string &drive, std::string &label)
{
    QuietDriveErrors quiet;
    // A folder given with --drive names its volume through its root.
    const std::wstring path = systemPath(drive);
    wchar_t root[MAX_PATH + 1] = {};
    if (path.empty() || !GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1))
        return false;
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root, name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    label = narrow(name);
    return true;
}

std::string driveMountIdentity(const std::string &drive)
{
    QuietDriveErrors quiet;
    const std::wstring path = systemPath(drive);
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    wchar_t root[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) ||
        !GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "volume %08lX", static_cast<unsigned long>(serial));
    return text;
}

namespace {
// The dumper locks this process holds, by name: a Windows mutex may be
// taken again by the thread that owns it, and two locks of one process must
// exclude each other as two processes do.
struct HeldLocks {
    std::mutex mutex;
    std::map<HANDLE, std::wstring> names;
};

HeldLocks &heldLocks()
{
    static HeldLocks held;
    return held;
}

std::string lastErrorText(const char *what)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s failed (error %lu)", what, static_cast<unsigned long>(GetLastError()));
    return text;
}
}   // namespace

DeviceLock::State lockDrive(const std::string &drive, intptr_t &handle, std::string &why)
{
    QuietDriveErrors quiet;
    const std::wstring folder = systemPath(drive);
    const std::wstring key = folder.empty() ? std::wstring() : folderKey(folder);
    if (key.empty()) {
        why = drive + ": the drive cannot be reached";
        return DeviceLock::State::Unavailable;
    }
    // A mutex in the Global namespace, named after the volume: every process
    // of every user and session meets it. Anyone may wait on it and release
    // it, so a mutex another user made is no lock-out by access rights.
    const std::wstring name = L"Global\\harix-dumper-" + key;
    HeldLocks &held = heldLocks();
    std::lock_guard<std::mutex> guard(held.mutex);
    for (const auto &entry : held.names) {
        if (entry.second == name)
            return DeviceLock::State::Busy;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    // Everyone: SYNCHRONIZE and MUTEX_MODIFY_STATE.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor,
                                                             nullptr))
        attributes.lpSecurityDescriptor = descriptor;
    const HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
    const DWORD created = GetLastError();
    if (descriptor)
        LocalFree(descriptor);
    if (mutex == nullptr) {
        if (created == ERROR_ACCESS_DENIED)
            return DeviceLock::State::Busy;
        SetLastError(created);
        why = drive + ": " + lastErrorText("CreateMutex");
        return DeviceLock::State::Unavailable;
    }
    // An abandoned mutex was held by a process that ended: it is ours now.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return DeviceLock::State::Busy;
    }
    held.names[mutex] = name;
    handle = reinterpret_cast<intptr_t>(mutex);
    return DeviceLock::State::Held;
}

void unlockDrive(intptr_t handle)
{
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle);
    if (mutex == INVALID_HANDLE_VALUE || mutex == nullptr)
        return;
    HeldLocks &held = heldLocks();
    std::lock_guard<std::mutex> guard(held.mutex);
    // Released by its owning thread; from another thread the release fails
    // and closing the last handle lets go of it all the same.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    held.names.erase(mutex);
}

} // namespace platform
