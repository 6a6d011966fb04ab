/*
 * Starts a program with its standard output on a pipe, drains that pipe to its end, reaps the
 * child, and picks numbers out of the collected text. Callers check how the run ended before
 * looking up keys in its output. Destructors release the pipe and the spawn actions, so early
 * returns need no cleanup.
 */
#include "ChildProcess.h"

#include "BenchClock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Closes both ends of a pipe on every path.
struct Pipe {
    int fds[2] = {-1, -1};
    bool open() { return ::pipe(fds) == 0; }
    void closeEnd(int i)
    {
        if (fds[i] >= 0)
            ::close(fds[i]);
        // With -1 stored, a later call or the destructor skips this end instead of closing a
        // reused descriptor.
        fds[i] = -1;
    }
    ~Pipe()
    {
        closeEnd(0);
        closeEnd(1);
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

} // namespace

ChildResult runChild(const std::string &program, const std::vector<std::string> &arguments)
{
    ChildResult result;
    Pipe out;
    if (!out.open())
        return result;
    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&spawn.actions, out.fds[0]);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into `words`, which must not change until the spawn is done.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    result.spawnedAt = monotonicSeconds();
    if (posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ) != 0)
        return result;
    // While the parent holds a write end, read() would never report end of file.
    out.closeEnd(1);

    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(out.fds[0], chunk, sizeof chunk);
        if (n > 0)
            result.output.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    // Reaped only after draining: a child blocked on a full pipe could not exit.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

bool findValue(const std::string &output, const std::string &key, double &value)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The space makes the key match whole: "peak" does not find "peak_kib 5". The first
        // matching line decides, even without a number.
        if (line.compare(0, key.size() + 1, key + " ") == 0) {
            char *end = nullptr;
            value = std::strtod(line.c_str() + key.size() + 1, &end);
            return end != line.c_str() + key.size() + 1;
        }
    }
    return false;
}
