// The four device workers behind "Info" and "Dump". Each runs on a thread of
// its own and reaches the window only through its signals (queued) and, for
// the information workers, one queued call of the panel's selectRomSize.
#pragma once

#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class DeviceLock;
class TabGui;

// What every worker has: log lines, progress, an end status, and a cancel flag
// that the GUI thread sets while the worker's thread reads it.
//
// A dumper that stops answering blocks its worker inside a system call that
// no flag can end. Every call into the device is therefore marked (DeviceCall),
// and a watchdog in the GUI thread logs once when a call has been going on for
// longer than the stall timeout; the window may then abandon the run.
class WorkerThread : public QThread {
    Q_OBJECT
public:
    explicit WorkerThread(QObject *parent = nullptr);
    ~WorkerThread() override;

    std::atomic<int> cancel_flag{0};

    // How long a device call may take before the dumper counts as not
    // answering (10 s unless a test shortens it).
    static void setStallTimeout(int milliseconds);
    static int stallTimeout();

    // GUI thread. True while a device call has been going on for at least
    // the stall timeout.
    bool isStalled() const;
    // Milliseconds the current device call has been going on, -1 when none.
    qint64 deviceCallMilliseconds() const;

    // GUI thread: gives the run up. It is cancelled, and whatever it still
    // reports once its device call returns is to be ignored by the window.
    void abandon();
    bool isAbandoned() const { return abandoned_; }
    // GUI thread, before a start.
    void prepareStart();

    // Waits for the run to end. It gives up, returning false, only when the
    // run is stuck in a device call after `graceMs`; a run that is saving its
    // file is waited for, so a file is never cut off half-written.
    bool waitUnlessStuck(int graceMs);

    // Keeps a worker whose run could not be ended alive until the process
    // ends: destroying a running thread would abort the program.
    static void keepUntilExit(std::unique_ptr<WorkerThread> worker);
    // Tests: waits up to `timeoutMs` for kept workers to end and deletes
    // those that did; returns how many are still running.
    static int releaseKeptWorkers(int timeoutMs);

signals:
    void log(QString text);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

protected:
    bool cancelRequested() const { return cancel_flag.load() != 0; }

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

    enum class Dumper { Found, NotFound, InUse };
    // Finds the dumper and takes it for this run, so no other program (or
    // other run) can page or read it meanwhile; remembers what it is, so the
    // run can tell later whether the same dumper is still there.
    Dumper takeDumper();
    // Lets the dumper go again; the end of every run that took it.
    void releaseDumper();
    // Whether the drive still holds the dumper that takeDumper found: the
    // same mount and the same identity block.
    bool sameDumperAsFound();

private:
    void checkForStall();

    QTimer watchdog_;
    // Steady-clock milliseconds at which the current device call began; -1: none.
    std::atomic<qint64> deviceCallSince_{-1};
    qint64 reportedCallSince_ = -1;   // GUI thread: the call already reported
    bool abandoned_ = false;          // GUI thread
    std::unique_ptr<DeviceLock> lock_;   // worker thread, during a run
    std::string foundDrive_;
    std::string foundIdentity_;
    std::string foundMount_;
};

// "Info": reports the device, identifies the cartridge and preselects its size.
class InfoWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    TabGui *gui = nullptr;   // the page that started the run; not owned

protected:
    void run() final;
    // The console's identification, after the device lines (or the line
    // saying that there is no device). `found`: the dumper is there.
    virtual void identify(bool found) = 0;
    virtual int consoleType() const = 0;

    void logNotIdentified();
    // Has the page's settings panel select `size` bytes, on the GUI thread,
    // unless the panel has been switched to another console by then.
    void requestRomSize(int32_t size);
};

// "Dump": reads the whole ROM into memory, then saves it and reports its
// CRC-32. A run that fails or is cancelled saves nothing.
class DumpWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    QString file_name;
    int rom_size = 0;

    // Tests: fills every fresh ROM buffer with this byte (-1: off), so a byte
    // that a read failed to fill shows in the saved file.
    static void setBufferPoison(int byte);

protected:
    enum class ReadOutcome { Complete, Failed, Cancelled };

    void run() final;
    // Largest ROM the console's cartridges have.
    virtual int maxRomSize() const = 0;
    // Smallest buffer the console's read needs (the buffer is at least rom_size).
    virtual size_t bufferSize() const = 0;
    // Reads the cartridge into `image`, reporting progress; on failure logs
    // what failed and where.
    virtual ReadOutcome readCartridge(uint8_t *image) = 0;
    // Reads the first `length` ROM bytes again into `block` (of at least
    // bufferSize() bytes); false when the read failed.
    virtual bool rereadStart(uint8_t *block, uint32_t length) = 0;
    void logReadError(uint32_t offset);

private:
    // The dumper and the start of the ROM are still what the dump read.
    bool unchangedSinceStart(const uint8_t *image, size_t size);
    void logNothingSaved();
};

class mdThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    void identify(bool found) override;
    int consoleType() const override;
};

class mdThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    int maxRomSize() const override;
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
};

class smsThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    void identify(bool found) override;
    int consoleType() const override;
};

class smsThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    int maxRomSize() const override;
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
    bool rereadStart(uint8_t *block, uint32_t length) override;
};
