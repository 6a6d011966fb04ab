// harix-emu: the emulated Harix dumper, mounted as a folder with FUSE.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "emulator/CommandRecord.h"
#include "emulator/DumperModel.h"
#include "emulator/EmuOptions.h"
#include "emulator/FuseFrontEnd.h"

namespace {

// Ends the program (FUSE unmounts on the way out) when the process that
// started it goes away, so that a killed test or script leaves no mount
// behind. A thread watches getppid(): it changes only once the whole parent
// process has gone, whereas the kernel's parent-death signal also fires when
// merely the thread that started us ends. That signal (kept blocked, so it
// never ends the program by itself) only wakes the watcher early.
class ParentWatch {
public:
    // First thing in main(), before any other thread exists.
    ParentWatch()
        : parent_(getppid())
    {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        pthread_sigmask(SIG_BLOCK, &wake, nullptr);
        prctl(PR_SET_PDEATHSIG, kWakeSignal);
        // The watcher leaves FUSE's stop signals to the main thread: they
        // must interrupt its read of /dev/fuse to end the loop.
        sigset_t stops;
        sigemptyset(&stops);
        for (int stop : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&stops, stop);
        sigset_t mainMask;
        pthread_sigmask(SIG_BLOCK, &stops, &mainMask);
        thread_ = std::thread(&ParentWatch::run, this);
        pthread_sigmask(SIG_SETMASK, &mainMask, nullptr);
    }

    ~ParentWatch()
    {
        stopping_ = true;
        pthread_kill(thread_.native_handle(), kWakeSignal);
        thread_.join();
    }

    ParentWatch(const ParentWatch &) = delete;
    ParentWatch &operator=(const ParentWatch &) = delete;

    // Also true when the parent died before the watch began (before prctl).
    bool parentGone() const { return getppid() != parent_; }

private:
    static constexpr int kWakeSignal = SIGUSR1;

    // Whether FUSE has put its own SIGTERM handler in place (it does so
    // after mounting, and ends its loop and unmounts on that signal).
    static bool fuseHandlesStop()
    {
        struct sigaction current {};
        sigaction(SIGTERM, nullptr, &current);
        return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    }

    void run()
    {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        const timespec interval{0, 200 * 1000 * 1000};
        while (!stopping_) {
            // Before FUSE's handler is in, SIGTERM would end the program
            // with the mount left behind: main() checks parentGone() itself
            // before mounting, and the watch waits for the handler.
            if (parentGone() && fuseHandlesStop()) {
                kill(getpid(), SIGTERM);
                return;
            }
            sigtimedwait(&wake, nullptr, &interval);
        }
    }

    const pid_t parent_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char **argv)
{
    ParentWatch parentWatch;

    EmuCommandLine commandLine;
    std::string error;
    if (!parseEmuCommandLine(argc, argv, commandLine, error)) {
        std::fprintf(stderr, "harix-emu: %s\n\n%s", error.c_str(), emuUsage());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(emuUsage(), stdout);
        return 0;
    }
    if (!loadImageFile(commandLine.imagePath, commandLine.config.image, error)) {
        std::fprintf(stderr, "harix-emu: %s\n", error.c_str());
        return 1;
    }

    emu::DumperModel model(std::move(commandLine.config));
    if (!model.saveRamError().empty()) {
        std::fprintf(stderr, "harix-emu: %s\n", model.saveRamError().c_str());
        return 1;
    }
    if (!model.contactFaultsError().empty()) {
        std::fprintf(stderr, "harix-emu: %s\n", model.contactFaultsError().c_str());
        return 2;
    }
    std::unique_ptr<emu::CommandRecordFile> record;
    if (!commandLine.recordPath.empty()) {
        record = std::make_unique<emu::CommandRecordFile>(commandLine.recordPath);
        if (!record->isOpen()) {
            std::fprintf(stderr, "harix-emu: cannot write the command record %s\n",
                         commandLine.recordPath.c_str());
            return 1;
        }
        model.setSectorObserver([&record](emu::SectorStatus status, const uint8_t *sector) {
            record->append(status, sector);
        });
        model.setDumpReadObserver([&record](uint64_t offset, size_t length) { record->appendRead(offset, length); });
    }

    // A shell starts background jobs with SIGINT ignored, and FUSE only
    // takes over signals left at their default: restore it, so that both
    // SIGINT and SIGTERM end the program with a clean unmount.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    if (parentWatch.parentGone()) {
        std::fprintf(stderr, "harix-emu: the process that started it has ended; not mounting\n");
        return 1;
    }
    FuseMountOptions mount{argv[0], commandLine.mountPoint, commandLine.label};
    return runFuseFrontEnd(model, mount);
}
