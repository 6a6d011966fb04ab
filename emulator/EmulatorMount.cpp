/*
 * Runs the emulated dumper as a child process and gives callers the mount it serves and the files
 * it writes. start() makes a temporary folder, turns the options into a command line, spawns the
 * program and polls until the new file system appears at the mount point. stop() is the common way
 * back: the destructor, a failing start() and a repeated start() go through it, and it acts only
 * on what the pid, folder and path members still name. The record and the save RAM are plain
 * files, read afresh whenever a caller asks for them.
 */
#include "emulator/EmulatorMount.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "emulator/CommandRecord.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// start() spells this limit out in its timeout message, so the two must change together.
constexpr std::chrono::seconds kMountTimeout(10);
constexpr std::chrono::seconds kExitTimeout(5);
constexpr std::chrono::milliseconds kPollInterval(20);

// Undoes the octal escapes of /proc/self/mountinfo (\040 is a space).
std::string unescapeMountField(const std::string &field)
{
    // Only a backslash followed by three octal digits is replaced; anything else is copied
    // unchanged. In /a\040b the backslash is at index 2: "040" is 32 in octal, a space, i moves to
    // 5 and the loop's increment goes on to b.
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Compares the fifth field of each mountinfo line as plain text, so mountPoint has to be spelled
// as the kernel lists it, without symbolic links.
bool isMounted(const std::string &mountPoint)
{
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountInfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point && unescapeMountField(point) == mountPoint)
            return true;
    }
    return false;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program and waits for it; its exit status, or -1.
int runAndWait(const std::vector<std::string> &arguments)
{
    // The pointers refer to the strings in `arguments`, which outlive the spawn call. The cast is
    // there because the spawn interface takes non-const char pointers.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program killed by a signal has no exit status and also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for `pid` to end, up to `timeout`; true when it has been reaped.
bool waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended. The check
        // comes before the deadline test, so even a zero timeout looks once.
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

EmulatorMount::~EmulatorMount()
{
    stop();
}

bool EmulatorMount::fuseAvailable(std::string *why)
{
    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
        return false;
    }
    close(fd);
    // Root can mount directly; other users need the fusermount3 helper, and having it print its
    // version shows that it can be run.
    if (geteuid() != 0 && runAndWait({"fusermount3", "-V"}) != 0) {
        if (why)
            *why = "not root and no fusermount3 to mount with";
        return false;
    }
    return true;
}

std::string EmulatorMount::programPath()
{
    const char *fromEnvironment = std::getenv("HARIX_EMU");
    // A variable that is set but empty counts as unset.
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
#ifdef HARIX_EMU_PROGRAM
    return HARIX_EMU_PROGRAM;
#else
    return "harix-emu";
#endif
}

bool EmulatorMount::start(const EmulatorOptions &options, std::string *error)
{
    // `why` is a finished string before stop() runs. That order matters, since stop() deletes the
    // log that some of the reasons quote.
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    // Ends any earlier run first. The clearing has to follow, because stop() may just have filled
    // lastSram_ from that run.
    stop();
    lastSram_.clear();
    sramPath_.clear();

    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal.
    char pattern[] = "/tmp/harix-emu.XXXXXX";
    if (!mkdtemp(pattern))
        return fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    char resolved[PATH_MAX];
    // Resolved because isMounted() compares text: were /tmp a symbolic link, the unresolved path
    // would not be found in mountinfo.
    tempDir_ = realpath(pattern, resolved) ? resolved : pattern;
    ownsMountPoint_ = options.mountPoint.empty();
    mountPoint_ = ownsMountPoint_ ? tempDir_ + "/mnt" : options.mountPoint;
    struct stat before;
    if (!ownsMountPoint_ && stat(mountPoint_.c_str(), &before) != 0) {
        const std::string why = "cannot use the mount point " + mountPoint_ + ": " + std::strerror(errno);
        // With the path cleared, the stop() inside fail() has no mount point to unmount or remove.
        // The message is built first because it needs both the path and errno.
        mountPoint_.clear();
        return fail(why);
    }
    if (ownsMountPoint_ && (mkdir(mountPoint_.c_str(), 0755) != 0 || stat(mountPoint_.c_str(), &before) != 0)) {
        const std::string why = std::string("cannot make the mount point: ") + std::strerror(errno);
        mountPoint_.clear();
        return fail(why);
    }
    recordPath_ = options.recordPath.empty() ? tempDir_ + "/commands.txt" : options.recordPath;
    logPath_ = tempDir_ + "/harix-emu.log";

    const char *console = options.console == EmulatorOptions::Console::MasterSystem ? "sms" : "md";
    std::vector<std::string> arguments = {
        programPath(), "--console", console, "--image", options.imagePath,
        "--identity", options.identity, "--label", options.label, "--record", recordPath_,
    };
    // `when` separates a switched-off option from a real value: an offset of 0 is meaningful, so
    // --fail-from is off at -1, while counts such as --drop-commands are off at 0.
    auto addNumber = [&arguments](const char *name, int64_t value, bool when) {
        if (when) {
            arguments.push_back(name);
            arguments.push_back(std::to_string(value));
        }
    };
    addNumber("--fail-from", options.failReadsFromOffset, options.failReadsFromOffset >= 0);
    addNumber("--fail-after", options.failAfterReads, options.failAfterReads >= 0);
    addNumber("--rate", options.bytesPerSecond, options.bytesPerSecond > 0);
    addNumber("--drop-commands", options.dropCommands, options.dropCommands > 0);
    addNumber("--flip-on-read", options.flipOnRead, options.flipOnRead > 0);
    addNumber("--scramble-on-read", options.scrambleOnRead, options.scrambleOnRead > 0);
    if (options.failCommandWrites)
        arguments.push_back("--fail-command-writes");
    if (options.openBusPastImage)
        arguments.push_back("--open-bus-past-image");
    if (!options.mapper.empty()) {
        arguments.push_back("--mapper");
        arguments.push_back(options.mapper);
    }
    if (options.sramMapped)
        arguments.push_back("--sram-mapped");
    addNumber("--sram", options.sramBytes, options.sramBytes > 0);
    if (!options.eeprom.empty()) {
        arguments.push_back("--eeprom");
        arguments.push_back(options.eeprom);
    }
    addNumber("--eeprom-size", options.eepromBytes, options.eepromBytes > 0);
    // A file without a size is passed on, so that the program refuses it.
    ownsSramFile_ = (options.sramBytes > 0 || options.eepromBytes > 0) && options.sramPath.empty();
    // Only a file made here is copied and deleted by stop(). With sramBytes 8192 and no sramPath
    // it is sram.bin in the temporary folder; a path from the caller is left in place.
    sramPath_ = ownsSramFile_ ? tempDir_ + "/sram.bin" : options.sramPath;
    if (!sramPath_.empty()) {
        arguments.push_back("--sram-file");
        arguments.push_back(sramPath_);
    }
    if (options.flakyDataLine >= 0) {
        arguments.push_back("--flaky-bit");
        arguments.push_back("D" + std::to_string(options.flakyDataLine));
    }
    if (options.flakyAddressLine >= 0) {
        arguments.push_back("--flaky-addr");
        arguments.push_back("A" + std::to_string(options.flakyAddressLine));
    }
    // A rate without a line is passed on too, so that the program refuses it.
    if (options.flakyDataLine >= 0 || options.flakyAddressLine >= 0 || options.flakyRate != 0.0) {
        // 17 significant digits carry a double through text and back unchanged.
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.17g", options.flakyRate);
        arguments.push_back("--flaky-rate");
        arguments.push_back(rate);
    }
    if (options.stuckDataLine >= 0) {
        arguments.push_back("--stuck-bit");
        arguments.push_back("D" + std::to_string(options.stuckDataLine) + "=" + std::to_string(options.stuckLevel));
    }
    if (options.faultsOnSaveOnly)
        arguments.push_back("--faults-on-save-only");
    if (options.seed != 1) {
        arguments.push_back("--seed");
        arguments.push_back(std::to_string(options.seed));
    }
    arguments.push_back(mountPoint_);

    // These pointers go into the strings of `arguments`, so nothing may be added to it from here
    // on: growing the vector could move the strings.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The program's messages go to a log, shown when the mount fails.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that stderr shares the log's file position and neither stream
    // overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message uses that and not errno.
    if (spawned != 0)
        return fail("cannot start " + programPath() + ": " + std::strerror(spawned));
    pid_ = pid;

    const std::string dumpFile = mountPoint_ + "/DUMP.ROM";
    const auto deadline = Clock::now() + kMountTimeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its number may be reused, so it is forgotten before
            // fail() calls stop(), which would otherwise signal it.
            pid_ = -1;
            return fail(programPath() + " ended before mounting: " + fileText(logPath_));
        }
        // Mounted once the folder belongs to another file system than before.
        struct stat now, st;
        // On a folder that already carried a mount, isMounted() is true from the start; only the
        // changed device number tells the new one apart. Finding DUMP.ROM shows that the program
        // answers requests.
        if (isMounted(mountPoint_) && stat(mountPoint_.c_str(), &now) == 0 && now.st_dev != before.st_dev &&
            stat(dumpFile.c_str(), &st) == 0)
            return true;
        if (Clock::now() >= deadline)
            return fail("the emulated dumper did not appear within 10 s: " + fileText(logPath_));
        std::this_thread::sleep_for(kPollInterval);
    }
}

void EmulatorMount::suspend()
{
    // With no program running pid_ is -1, and kill() with -1 would signal every process the user
    // may signal.
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

void EmulatorMount::resume()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

// Works from the outside in: end the program, detach a mount that is still there, then delete the
// files and folders. The lazy unmount detaches even a busy mount, such as one left by a killed
// program.
void EmulatorMount::stop()
{
    if (pid_ > 0) {
        // The program unmounts on SIGTERM; one that hangs is killed.
        kill(pid_, SIGCONT);
        // The SIGCONT before it wakes a program left in suspend(): a stopped process keeps SIGTERM
        // pending and would run into the timeout.
        kill(pid_, SIGTERM);
        if (!waitForExit(pid_, kExitTimeout)) {
            kill(pid_, SIGKILL);
            waitForExit(pid_, kExitTimeout);
        }
        pid_ = -1;
    }
    // A folder given to mount on may hold another mount below this one: that
    // one is not this harness's to remove.
    if (ownsMountPoint_ && !mountPoint_.empty() && isMounted(mountPoint_))
        runAndWait({"fusermount3", "-u", "-z", mountPoint_});
    if (!tempDir_.empty()) {
        // Only what start() made; rmdir refuses a mount point still in use.
        if (ownsMountPoint_ && !mountPoint_.empty())
            rmdir(mountPoint_.c_str());
        unlink((tempDir_ + "/commands.txt").c_str());
        if (ownsSramFile_ && !sramPath_.empty()) {
            // Read after the program has ended, so the copy is its final state. Clearing sramPath_
            // then makes sram() return this copy.
            lastSram_ = fileBytes(sramPath_);
            unlink(sramPath_.c_str());
            sramPath_.clear();
        }
        unlink(logPath_.c_str());
        // rmdir removes only an empty folder, so it comes after everything inside.
        rmdir(tempDir_.c_str());
    }
    // Empty paths make a second stop() do nothing. recordPath_ and a caller's sramPath_ stay set,
    // so commands(), dumpReads() and sram() can still read those files afterwards.
    tempDir_.clear();
    mountPoint_.clear();
    logPath_.clear();
}

namespace {
// Every line of the record file so far.
std::vector<std::string> recordLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return lines;
}
}   // namespace

std::vector<RecordedCommand> EmulatorMount::commands() const
{
    std::vector<RecordedCommand> commands;
    for (const std::string &line : recordLines(recordPath_)) {
        emu::RecordLine parsed;
        // Commands and reads share one record file; each accessor skips the lines its own parser
        // does not accept.
        if (!emu::parseRecordLine(line, parsed))
            continue;
        RecordedCommand command;
        command.status = emu::statusName(parsed.status);
        command.word = parsed.word;
        command.busAddress = parsed.busAddress;
        command.value = parsed.value;
        command.sector = std::move(parsed.sector);
        commands.push_back(std::move(command));
    }
    return commands;
}

std::vector<RecordedDumpRead> EmulatorMount::dumpReads() const
{
    std::vector<RecordedDumpRead> reads;
    for (const std::string &line : recordLines(recordPath_)) {
        RecordedDumpRead read;
        if (emu::parseReadLine(line, read))
            reads.push_back(read);
    }
    return reads;
}

std::vector<uint8_t> EmulatorMount::sram() const
{
    // An empty path means either no save memory, where lastSram_ is empty too, or a temporary file
    // that stop() has already copied and removed.
    return sramPath_.empty() ? lastSram_ : fileBytes(sramPath_);
}
