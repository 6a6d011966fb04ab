#include "core/WorkerThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/ConsoleProfile.h"
#include "core/DumpReport.h"
#include "core/DumperNotAnswering.h"
#include "core/StreamOutput.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"
#include "device/DeviceLock.h"

namespace {
constexpr int kWatchdogInterval = 200;   // ms
// A dumper status look (of this window or another's) holds the lock for a
// moment; only a holder that keeps it past this means the dumper is in use.
constexpr int kLockPatienceMs = 500;
constexpr int kLockRetryMs = 20;
std::atomic<int> stallTimeoutMs{10000};

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Workers whose run could not be ended when their page went away.
struct KeptWorkers {
    std::vector<std::unique_ptr<WorkerThread>> workers;
    ~KeptWorkers()
    {
        // The process is ending: a thread still stuck in the kernel ends with
        // it, and its object must not be destroyed while it runs.
        for (std::unique_ptr<WorkerThread> &w : workers) {
            if (w->isRunning())
                (void)w.release();
        }
    }
};

KeptWorkers &keptWorkers()
{
    static KeptWorkers kept;
    return kept;
}
}   // namespace

WorkerThread::WorkerThread(const ConsoleProfile &profile, QObject *parent) : QThread(parent), profile_(profile)
{
    // Sent across threads, so the type must be known by name.
    qRegisterMetaType<CartridgeHardware>();
    watchdog_.setInterval(kWatchdogInterval);
    connect(&watchdog_, &QTimer::timeout, this, &WorkerThread::checkForStall);
    // Emitted on the worker's thread; the watchdog lives on this object's.
    connect(this, &QThread::finished, &watchdog_, &QTimer::stop, Qt::QueuedConnection);
}

WorkerThread::~WorkerThread() = default;

void WorkerThread::setStallTimeout(int milliseconds)
{
    stallTimeoutMs = milliseconds;
}

int WorkerThread::stallTimeout()
{
    return stallTimeoutMs;
}

void WorkerThread::canceled()
{
    cancel_flag = 1;
}

qint64 WorkerThread::deviceCallMilliseconds() const
{
    const qint64 since = deviceCallSince_.load();
    return since < 0 ? -1 : steadyMilliseconds() - since;
}

bool WorkerThread::isStalled() const
{
    return isRunning() && deviceCallMilliseconds() >= stallTimeoutMs;
}

void WorkerThread::checkForStall()
{
    const qint64 since = deviceCallSince_.load();
    if (since < 0 || since == reportedCallSince_ || steadyMilliseconds() - since < stallTimeoutMs)
        return;
    reportedCallSince_ = since;
    emit log(dumperNotAnswering());
}

void WorkerThread::abandon()
{
    canceled();
    abandoned_ = true;
}

void WorkerThread::run()
{
    work();
    workReturned_.store(true, std::memory_order_release);
}

void WorkerThread::prepareStart()
{
    workReturned_.store(false, std::memory_order_relaxed);
    failure_.clear();
    cancel_flag = 0;
    abandoned_ = false;
    reportedCallSince_ = -1;
    watchdog_.start();
}

bool WorkerThread::waitUnlessStuck(int graceMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (wait(20) && workReturned())
            return true;
        if (waited.elapsed() >= graceMs && deviceCallSince_.load() >= 0)
            return false;
    }
}

void WorkerThread::keepUntilExit(std::unique_ptr<WorkerThread> worker)
{
    keptWorkers().workers.push_back(std::move(worker));
}

int WorkerThread::releaseKeptWorkers(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    std::vector<std::unique_ptr<WorkerThread>> &workers = keptWorkers().workers;
    for (std::unique_ptr<WorkerThread> &w : workers)
        w->wait(static_cast<unsigned long>(std::max<qint64>(0, timeoutMs - waited.elapsed())));
    int running = 0;
    for (auto it = workers.begin(); it != workers.end();) {
        if ((*it)->isRunning() || !(*it)->workReturned()) {
            ++running;
            ++it;
        } else {
            it = workers.erase(it);
        }
    }
    return running;
}

void WorkerThread::deviceAnswered()
{
    // Only this thread starts and ends calls: no call can end in between.
    if (deviceCallSince_.load() >= 0)
        deviceCallSince_ = steadyMilliseconds();
}

WorkerThread::DeviceCall::DeviceCall(WorkerThread &worker) : worker_(worker)
{
    worker_.deviceCallSince_ = steadyMilliseconds();
}

WorkerThread::DeviceCall::~DeviceCall()
{
    worker_.deviceCallSince_ = -1;
}

void WorkerThread::tellFailure(const QString &line)
{
    emit log(line);
    if (failure_.isEmpty())
        failure_ = line;
}

bool WorkerThread::saveRunFile(QString &path, const uint8_t *data, size_t length, bool replace, std::string *why)
{
    replacedFile_ = false;
    bool saved;
    if (output_fd >= 0) {
        saved = writeToStream(output_fd, data, length, why);
    } else {
        if (name_after_read)
            path = name_after_read(calcCrc32(data, length));
        // Without `replace` the save fails rather than take an existing file's place.
        replacedFile_ = replace && QFileInfo(path).isFile();
        saved = saveFileSafely(path.toStdString(), data, length, why, replace ? Existing::Replace : Existing::Keep);
        replacedFile_ = replacedFile_ && saved;
    }
    if (!saved && failure_.isEmpty())
        failure_ = why ? QString::fromStdString(*why) : tr("The file could not be saved.");
    return saved;
}

void WorkerThread::reportBeside(const QString &savedFile, const DumpReport *report)
{
    const QString path = DumpReport::pathFor(savedFile);
    QString stale;   // why the earlier report is still there
    bool removed = false;
    if (replacedFile_ && QFileInfo(path).isFile()) {
        QFile earlier(path);
        removed = earlier.remove();
        if (!removed)
            stale = earlier.errorString();
    }
    bool saved = false;
    if (report) {
        QString why;
        saved = report->saveBeside(savedFile, &why);
        if (!saved)
            emit log(tr("The report could not be saved: ") + visibleText(why));
        emit report_saved(saved ? path : QString());
    }
    // Told where no new report takes the earlier one's place.
    if (removed && !saved)
        emit log(tr("Removed the earlier report: ") + visiblePath(path));
    if (!stale.isEmpty() && !saved)
        emit log(tr("The earlier report could not be removed (%1); it is stale and does not match this file: %2")
                     .arg(visiblePath(stale), visiblePath(path)));
}

WorkerThread::Dumper WorkerThread::takeDumper()
{
    {
        DeviceCall call(*this);
        if (!findDevice(CurrentDevice.driveLetter))
            return Dumper::NotFound;
        foundDrive_ = CurrentDevice.driveLetter;
    }
    // Waiting for a lock is not the dumper failing to answer: only the
    // attempts themselves count as device calls. The patience is measured
    // by the clock, since each attempt may itself take a while on a slow
    // drive.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            DeviceCall call(*this);
            lock_ = std::make_unique<DeviceLock>(foundDrive_);
        }
        if (lock_->state() != DeviceLock::State::Busy || waited.elapsed() >= kLockPatienceMs || cancelRequested())
            break;
        QThread::msleep(kLockRetryMs);
    }
    // Nothing is read or sent without the lock: one held elsewhere means
    // the dumper is in use, one that cannot be taken at all is told why.
    if (lock_->state() == DeviceLock::State::Busy) {
        lock_.reset();
        return Dumper::InUse;
    }
    if (lock_->state() != DeviceLock::State::Held) {
        lockFailure_ = QString::fromStdString(lock_->reason());
        lock_.reset();
        return Dumper::Unlockable;
    }
    DeviceCall call(*this);
    foundIdentity_.assign(CurrentDevice.identity, kIdentityLength);
    foundMount_ = driveMountIdentity(foundDrive_);
    found_ = {QString::fromStdString(foundDrive_), QString::fromUtf8(CurrentDevice.volumeLabel),
              QString::fromUtf8(CurrentDevice.identity)};
    emit dumper_found(found_.drive, found_.label, found_.firmware);
    return Dumper::Found;
}

bool WorkerThread::reportDumperUnusable(Dumper dumper)
{
    if (dumper == Dumper::InUse)
        emit log(tr("The dumper is in use by another program."));
    else if (dumper == Dumper::Unlockable)
        emit log(tr("The dumper could not be locked for this program (%1); nothing was read or sent.")
                     .arg(visibleText(lockFailure_)));
    else
        return false;
    setOutcome(Outcome::DumperInUse);
    return true;
}

void WorkerThread::releaseDumper()
{
    endMapping();
    lock_.reset();
}

bool WorkerThread::sameDumperAsFound()
{
    DeviceCall call(*this);
    if (CurrentDevice.driveLetter != foundDrive_ || driveMountIdentity(foundDrive_) != foundMount_)
        return false;
    char identity[kIdentityLength] = {};
    if (readDriverFile(kIdentityOffset, reinterpret_cast<uint8_t *>(identity), kIdentityLength) == 0)
        return false;
    return foundIdentity_.compare(0, std::string::npos, identity, kIdentityLength) == 0;
}
