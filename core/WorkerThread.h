// What every device worker has: a thread of its own that reaches its front
// end (the window or the command line) only through its signals, which are
// delivered queued to the thread the worker object lives in.
#pragma once

#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/CartridgeHardware.h"
#include "core/CartridgeMapper.h"
#include "core/MapperDumperPort.h"

struct ConsoleProfile;
struct MapperOption;
class DeviceLock;
class DumpReport;

// Log lines, progress, an end status, and a cancel flag that the front end's
// thread sets while the worker's thread reads it.
//
// A dumper that stops answering blocks its worker inside a system call that
// no flag can end. Every call into the device is therefore marked (DeviceCall),
// and a watchdog on the front end's thread logs once when a call has been
// going on for longer than the stall timeout; the front end may then give the
// run up. The clock runs per command: a call of many commands (a save RAM
// written byte by byte) restarts it at each one the dumper answers.
class WorkerThread : public QThread {
    Q_OBJECT
public:
    // How a run ended, for front ends that tell more than success or failure.
    enum class Outcome { Done, Failed, NoDumper, DumperInUse, SaveFailed, Cancelled, InvalidSize };

    // The console whose cartridges the worker reads; it outlives the worker
    // (profiles are registered for the life of the process).
    explicit WorkerThread(const ConsoleProfile &profile, QObject *parent = nullptr);
    ~WorkerThread() override;

    std::atomic<int> cancel_flag{0};

    // Filled before a start, read by the worker's thread. Where the run's
    // file goes: an open descriptor (standard output, say) instead of the
    // file named by the worker, when not -1; nothing else is saved then.
    int output_fd = -1;
    // When set, names the run's file once its bytes are read, from their
    // CRC-32: the name the worker was given is only a placeholder until then.
    std::function<QString(quint32 crc32)> name_after_read;
    // The mapper the run reads the cartridge's ROM through: a key of the
    // console's mappers; empty takes the one the cartridge asks for.
    QString mapper_choice;

    // The console whose cartridges this worker reads.
    const ConsoleProfile &profile() const { return profile_; }

    // How long a device call may take before the dumper counts as not
    // answering (10 s unless a test shortens it).
    static void setStallTimeout(int milliseconds);
    static int stallTimeout();

    // Front end's thread. True while a device call has been going on for at
    // least the stall timeout.
    bool isStalled() const;
    // Milliseconds the current device call has been going on, -1 when none.
    qint64 deviceCallMilliseconds() const;

    // Front end's thread: gives the run up. It is cancelled, and whatever it
    // still reports once its device call returns is to be ignored.
    void abandon();
    bool isAbandoned() const { return abandoned_; }
    // Front end's thread, before a start.
    void prepareStart();

    // How the last run ended; read once it has finished.
    Outcome outcome() const { return outcome_; }
    // Why the last run failed, in the words its log told it (a read error,
    // the system's reason a file could not be saved); empty when it did not
    // fail or told no reason. Read once it has finished.
    QString failure() const { return failure_; }

    // Waits for the run to end. It gives up, returning false, only when the
    // run is stuck in a device call after `graceMs`; a run that is saving its
    // file is waited for, so a file is never cut off half-written.
    bool waitUnlessStuck(int graceMs);

    // Keeps a worker whose run could not be ended alive until the process
    // ends: destroying a running thread would abort the program.
    static void keepUntilExit(std::unique_ptr<WorkerThread> worker);
    // For a front end that goes away: cancels the worker's run and waits for
    // it, or keeps the worker until exit when the run is stuck on the dumper.
    // The grace is short, so that a window closes at once.
    static constexpr int kEndGraceMs = 500;
    template <class Worker>
    static void endOrKeep(std::unique_ptr<Worker> &worker, int graceMs = kEndGraceMs)
    {
        if (!worker)
            return;
        worker->canceled();
        if (!worker->waitUnlessStuck(graceMs))
            keepUntilExit(std::unique_ptr<WorkerThread>(worker.release()));
    }
    // Tests: waits up to `timeoutMs` for kept workers to end and deletes
    // those that did; returns how many are still running.
    static int releaseKeptWorkers(int timeoutMs);

signals:
    void log(QString text);
    void set_progress(int ile, int max);
    void error(int err);
    // The dumper the run took: its drive, volume label and identity text.
    void dumper_found(QString drive, QString label, QString firmware);
    // What the cartridge's own header says, and whether the dump agrees
    // with its checksum: "checksum_ok", null after Info, which reads too
    // little of the ROM to tell.
    void header(QVariantMap facts);
    // What the cartridge holds, from the known dump that identified it
    // (Info's serial, or a dump's hashes).
    void hardware_found(CartridgeHardware hardware);
    // The saved file's MD5, SHA-1 and SHA-256 in hex, where they were computed.
    void hashed(QString md5, QString sha1, QString sha256);
    // The report beside the saved file was saved there (empty: it could not be).
    void report_saved(QString path);

public slots:
    void canceled();

protected:
    // The run: work() on this thread, then the mark that it has returned.
    void run() final;
    // What the worker does, on its own thread.
    virtual void work() = 0;
    bool cancelRequested() const { return cancel_flag.load() != 0; }
    void setOutcome(Outcome outcome) { outcome_ = outcome; }
    // Logs `line` and keeps it as the run's failure(), unless an earlier
    // line already told why the run fails.
    void tellFailure(const QString &line);

    // Within a device call of many commands: the dumper has just answered
    // one, so the stall clock starts again. A long job that makes progress is
    // never called stalled; a command that does not come back still is.
    void deviceAnswered();

    // Marks one call into the device for the watchdog, for its scope.
    class DeviceCall {
    public:
        explicit DeviceCall(WorkerThread &worker);
        ~DeviceCall();
        DeviceCall(const DeviceCall &) = delete;
        DeviceCall &operator=(const DeviceCall &) = delete;

    private:
        WorkerThread &worker_;
    };

    // InUse: another holder has the dumper's lock. Unlockable: the lock
    // could not be taken at all; nothing may be read or sent then either.
    enum class Dumper { Found, NotFound, InUse, Unlockable };
    // Finds the dumper and takes it for this run, so no other program (or
    // other run) can page or read it meanwhile; remembers what it is, so the
    // run can tell later whether the same dumper is still there.
    Dumper takeDumper();
    // For InUse and Unlockable: logs why the run cannot use the dumper, sets
    // the outcome, and returns true; false for the others.
    bool reportDumperUnusable(Dumper dumper);
    // Lets the dumper go again; the end of every run that took it. The
    // mapper's power-on mapping is put back first.
    void releaseDumper();

    // With the dumper taken: chooses the run's mapper (mapper_choice, else
    // the one the cartridge asks for) and readies the cartridge for it.
    // False, told as the run's failure, when that could not be done.
    bool beginMapping();
    // The run's mapper, once beginMapping() succeeded.
    CartridgeMapper &mapper() const { return *mapping_; }
    bool mapperBegun() const { return bool(mapping_); }
    const MapperOption &mapperInUse() const { return *mapperOption_; }
    // Whether the cartridge itself asked for the mapper in use (not the
    // plain one, nor one chosen by hand).
    bool mapperFromCartridge() const { return mapperFromCartridge_; }
    // The log line that names the mapper in use and why it is the one.
    QString mapperLine() const;
    // Whether the drive still holds the dumper that takeDumper found: the
    // same mount and the same identity block.
    bool sameDumperAsFound();
    // Saves the run's file as saveFileSafely does (replacing an existing one
    // only when `replace` is set), and remembers whether it took the place of
    // an existing file: the report beside that file tells of bytes that are
    // gone. With name_after_read, `path` is first named from the bytes;
    // with output_fd, the bytes go there instead, all of them or the save
    // fails. A save that fails keeps `why` as the run's failure().
    bool saveRunFile(QString &path, const uint8_t *data, size_t length, bool replace, std::string *why);
    // What goes beside the file that saveRunFile saved: first, when that
    // save replaced a file, the report the earlier file left there is
    // removed (told in the log), whatever becomes of a new one; then
    // `report`, when there is one, is saved there. A report that cannot be
    // saved, or an earlier one that cannot be removed, is told in a log line
    // and fails nothing; the log keeps its shape otherwise.
    void reportBeside(const QString &savedFile, const DumpReport *report);
    // What takeDumper found, as dumper_found told it: for a run's report.
    struct FoundDumper {
        QString drive, label, firmware;
    };
    const FoundDumper &foundDumper() const { return found_; }

private:
    void checkForStall();
    // Puts the mapper's power-on mapping back and drops it.
    void endMapping();
    // Whether work() has returned: read after the thread is seen to end, it
    // makes what the run wrote visible to whoever destroys the worker, also
    // to tools that cannot see the toolkit's own hand-off.
    bool workReturned() const { return workReturned_.load(std::memory_order_acquire); }

    const ConsoleProfile &profile_;
    std::atomic<bool> workReturned_{true};

    QTimer watchdog_;
    // Steady-clock milliseconds at which the current device call began; -1: none.
    std::atomic<qint64> deviceCallSince_{-1};
    qint64 reportedCallSince_ = -1;   // front end's thread: the call already reported
    bool abandoned_ = false;          // front end's thread
    Outcome outcome_ = Outcome::Done; // worker's thread during a run
    std::unique_ptr<DeviceLock> lock_;   // worker's thread, during a run
    std::string foundDrive_;
    std::string foundIdentity_;
    std::string foundMount_;
    FoundDumper found_;
    QString lockFailure_;   // why the lock could not be taken
    bool replacedFile_ = false;   // worker's thread: saveRunFile replaced a file
    QString failure_;             // worker's thread during a run
    MapperDumperPort mapperPort_;
    MappingGuard mapping_;                        // worker's thread, during a run
    const MapperOption *mapperOption_ = nullptr;
    bool mapperFromCartridge_ = false;
};
