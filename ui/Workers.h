// The four device workers behind "Info" and "Dump". Each runs on a thread of
// its own and reaches the window only through its signals (queued) and, for
// the information workers, one queued call of the panel's selectRomSize.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

class AlignedBuffer;
class TabGui;

// What every worker has: log lines, progress, an end status, and a cancel flag
// that the GUI thread sets while the worker's thread reads it.
class WorkerThread : public QThread {
    Q_OBJECT
public:
    explicit WorkerThread(QObject *parent = nullptr) : QThread(parent) {}

    std::atomic<int> cancel_flag{0};

signals:
    void log(QString text);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

protected:
    bool cancelRequested() const { return cancel_flag.load() != 0; }
};

// "Info": reports the device, identifies the cartridge and preselects its size.
class InfoWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    TabGui *gui = nullptr;   // the page that started the run; not owned

protected:
    // Finds the dumper and logs the device lines, or "Can not open dump device.".
    bool reportDevice();
    void logNotIdentified();
    // Has the page's settings panel select `size` bytes, on the GUI thread.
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

protected:
    enum class ReadOutcome { Complete, Failed, Cancelled };

    void run() final;
    // Smallest buffer the console's read needs (the buffer is at least rom_size).
    virtual size_t bufferSize() const = 0;
    // Reads the cartridge into `image`, reporting progress; on failure logs
    // what failed and where.
    virtual ReadOutcome readCartridge(uint8_t *image) = 0;
    void logReadError(uint32_t offset);
};

class mdThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    void run() override;
};

class mdThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
};

class smsThreadInfo : public InfoWorker {
    Q_OBJECT
public:
    using InfoWorker::InfoWorker;

protected:
    void run() override;
};

class smsThreadDump : public DumpWorker {
    Q_OBJECT
public:
    using DumpWorker::DumpWorker;

protected:
    size_t bufferSize() const override;
    ReadOutcome readCartridge(uint8_t *image) override;
};
