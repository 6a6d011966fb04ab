// The dumper's lock: one holder per drive folder, whatever path names it and
// whoever runs it, and the system lets go when the holder goes.
#include "DeviceTestSupport.h"

#include "device/DeviceLock.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using State = DeviceLock::State;

// Locks a temporary folder through separate DeviceLock objects, mostly within one process. A
// second object must find the folder busy even there, which rules out locks owned by the process
// as a whole, such as POSIX record locks. CurrentDevice plays no part: the path given to the
// constructor is all that a lock depends on.
class DeviceLockTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string drive() const { return folder.drive(); }
};

TEST_F(DeviceLockTest, EveryPathToTheFolderMeetsTheSameLock)
{
    // Different spellings of one folder. A lock keyed on the text of the path would treat them as
    // different drives.
    std::vector<std::pair<const char *, std::string>> paths = {
        {"the same path", drive()},
        {"with a trailing separator", (folder.path() / "").u8string()},
        {"through a dot", (folder.path() / ".").u8string()},
        {"through a sibling and ..", (folder.path() / ".." / folder.path().filename()).u8string()},
    };
#ifdef _WIN32
    // Windows file names ignore case by default, so this names the same folder.
    std::string upper = drive();
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    paths.push_back({"upper-cased", upper});
    std::string forward = drive();
    std::replace(forward.begin(), forward.end(), '\\', '/');
    paths.push_back({"with forward slashes", forward});
#else
    // The link lies in a folder of its own, which leaves the locked folder unchanged and lives
    // until the test ends.
    TempFolder links;
    fs::create_directory_symlink(folder.path(), links.path() / "link");
    paths.push_back({"through a symlink", (links.path() / "link").u8string()});
#endif
    const DeviceLock first(drive());
    ASSERT_EQ(first.state(), State::Held);
    for (const auto &[what, path] : paths) {
        SCOPED_TRACE(what);
        // Goes away at the end of each pass. A failed attempt must not release the lock of
        // `first`, or the next pass would find the folder free.
        const DeviceLock second(path);
        EXPECT_EQ(second.state(), State::Busy) << path;
        EXPECT_FALSE(second.held());
    }
}

TEST_F(DeviceLockTest, ReleasedWithItsLastOwner)
{
    {
        // The inner block ends the life of each owner before the last check.
        DeviceLock first(drive());
        ASSERT_TRUE(first.held());
        // Moving hands the lock over: still one holder, released once.
        DeviceLock moved(std::move(first));
        EXPECT_EQ(first.state(), State::Unavailable);
        EXPECT_TRUE(moved.held());
        // The temporary lock is gone at the end of the statement, and its failed attempt leaves
        // the holder as it was.
        EXPECT_EQ(DeviceLock(drive()).state(), State::Busy);
        DeviceLock assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(assigned.held());
        EXPECT_EQ(DeviceLock(drive()).state(), State::Busy);

        // Assigning over a held lock releases it.
        assigned = DeviceLock();
        EXPECT_EQ(assigned.state(), State::Unavailable);
        // Would be Busy if the assignment had only dropped the state and kept the system's lock.
        DeviceLock again(drive());
        EXPECT_TRUE(again.held());
    }
    EXPECT_TRUE(DeviceLock(drive()).held()) << "free again once its holder is gone";
}

TEST_F(DeviceLockTest, DifferentFoldersAreLockedApart)
{
    TempFolder other;
    // Both locks are alive at the same time, so one does not simply follow the release of the
    // other.
    const DeviceLock a(drive());
    const DeviceLock b(other.drive());
    EXPECT_TRUE(a.held());
    EXPECT_TRUE(b.held());
}

TEST_F(DeviceLockTest, NothingToLock)
{
    // Unavailable, not Busy: Busy is kept for a folder that someone else holds.
    EXPECT_EQ(DeviceLock().state(), State::Unavailable);
    EXPECT_EQ(DeviceLock("").state(), State::Unavailable);
    const DeviceLock missing((folder.path() / "missing").u8string());
    EXPECT_EQ(missing.state(), State::Unavailable);
    EXPECT_NE(missing.reason().find("missing"), std::string::npos) << "the reason names the drive: " << missing.reason();
}

#ifndef _WIN32
// The lock is the dumper's own: a process of another user, with runtime and
// temporary folders of its own, meets it both ways.
TEST_F(DeviceLockTest, AnotherUsersProcessMeetsTheSameLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    TempFolder otherRuntime;
    // Others may enter and read the folder but not write to it, so the lock must not need write
    // access.
    ASSERT_EQ(::chmod(folder.drive().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(otherRuntime.drive().c_str(), 0777), 0);
    // Tries both orders. The child of the first pass is killed and waited for before the second
    // begins, so its lock cannot reach into that pass.
    for (const bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "the other user holds it" : "this process holds it");
        // A pointer, because the lock is taken in one of the two passes only; it is released at
        // the end of that pass.
        std::unique_ptr<DeviceLock> mine;
        if (!childFirst)
            mine = std::make_unique<DeviceLock>(drive());
        // The child reports its state through this pipe, so the parent tries the lock only after
        // the child has made its attempt.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::setenv("XDG_RUNTIME_DIR", otherRuntime.drive().c_str(), 1);
            ::setenv("TMPDIR", otherRuntime.drive().c_str(), 1);
            // The group goes first: once the user is no longer root, the process may not change
            // its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(1);
            const DeviceLock lock(drive());
            // H is held, B busy and - unavailable, so a lock that could not be set up is not
            // mistaken for a busy one.
            const char state = lock.held() ? 'H' : lock.state() == State::Busy ? 'B' : '-';
            if (::write(ready[1], &state, 1) != 1)
                ::_exit(1);
            // Keeps the lock alive until the parent kills the child, and keeps the child from
            // returning into the test runner.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char state = 0;
        // An EXPECT and not an ASSERT: leaving the test here would skip the kill and leave the
        // child waiting for ever.
        EXPECT_EQ(::read(ready[0], &state, 1), 1);
        ::close(ready[0]);
        if (childFirst) {
            EXPECT_EQ(state, 'H');
            EXPECT_EQ(DeviceLock(drive()).state(), State::Busy);
        } else {
            EXPECT_TRUE(mine->held());
            EXPECT_EQ(state, 'B');
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

TEST_F(DeviceLockTest, ALockOfAKilledProcessIsReleased)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const DeviceLock lock(drive());
        const char state = lock.held() ? 'H' : '-';
        if (::write(ready[1], &state, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char state = 0;
    // Returns 0 at once if the child ends without writing, as the parent has closed its own copy
    // of the write end. The result is checked after the pipe is closed.
    const ssize_t got = ::read(ready[0], &state, 1);
    ::close(ready[0]);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(state, 'H') << "the child took the lock";
    EXPECT_EQ(DeviceLock(drive()).state(), State::Busy) << "held by another process";

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL lets no destructor run, so only the system can have released the lock. waitpid has
    // returned by now, which means the child is really gone.
    EXPECT_TRUE(DeviceLock(drive()).held()) << "the system let go when the holder died";
}
#endif

} // namespace
