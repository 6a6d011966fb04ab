#include "core/DumperWatch.h"

#include <QThread>

#include <atomic>

#include <vector>

#include "core/WorkerThread.h"
#include "device/DeviceLink.h"

// One look per start: a short thread without an event loop, started again
// for each look, so nothing of it lingers between looks.
class DumperLooker : public QThread {
    Q_OBJECT
public:
    quint64 generation = 0;   // set before start(), read by run()
    // Set by run() as its last step: what run() did is visible to whoever
    // reads it true, even where the toolkit's own hand-off is not visible
    // to tools that check threads.
    std::atomic<bool> idle{true};

signals:
    void looked(quint64 generation, int state, const QString &label, const QString &firmware);

protected:
    void run() override
    {
        const DumperSighting seen = lookForDumper();
        const int state = seen.state == DumperSighting::State::Found   ? DumperWatch::Found
                          : seen.state == DumperSighting::State::InUse ? DumperWatch::InUse
                                                                       : DumperWatch::NotFound;
        emit looked(generation, state, QString::fromUtf8(seen.label.c_str()),
                    QString::fromUtf8(seen.identity.c_str()));
        idle.store(true, std::memory_order_release);
    }
};

namespace {
constexpr unsigned long kStopWaitMs = 500;

// Looks stuck on a drive that does not answer when their watch went.
// Reachable until the program ends, and never destroyed while they may run.
std::vector<std::unique_ptr<DumperLooker>> &stuckLooks()
{
    static auto *looks = new std::vector<std::unique_ptr<DumperLooker>>;
    return *looks;
}
}   // namespace

DumperWatch::DumperWatch(QObject *parent) : QObject(parent), looker_(std::make_unique<DumperLooker>())
{
    looker_->setObjectName(QStringLiteral("DumperWatch"));
    connect(looker_.get(), &DumperLooker::looked, this, &DumperWatch::looked, Qt::QueuedConnection);
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &DumperWatch::look);
}

DumperWatch::~DumperWatch()
{
    timer_.stop();
    disconnect(looker_.get(), nullptr, this, nullptr);
    const bool ended = looker_->wait(kStopWaitMs) && looker_->idle.load(std::memory_order_acquire);
    if (!ended)
        stuckLooks().push_back(std::move(looker_));
}

void DumperWatch::setInterval(int ms)
{
    timer_.setInterval(ms);
}

void DumperWatch::resume()
{
    paused_ = false;
    timer_.start();
    look();
}

void DumperWatch::pause()
{
    paused_ = true;
    ++generation_;
    timer_.stop();
}

void DumperWatch::look()
{
    // One look at a time: a drive that hangs holds up the next look, not the window.
    if (paused_)
        return;
    // A thread still ending its last look is left until the next tick; one
    // that has waited on the drive as long as a device call may is told.
    if (looker_->isRunning() || !looker_->idle.load(std::memory_order_acquire)) {
        if (!toldNotAnswering_ && lookStarted_.isValid() && lookStarted_.elapsed() >= WorkerThread::stallTimeout()) {
            toldNotAnswering_ = true;
            emit seen(NotAnswering, QString(), QString());
        }
        return;
    }
    looker_->idle.store(false, std::memory_order_relaxed);
    lookStarted_.start();
    toldNotAnswering_ = false;
    looker_->generation = generation_;
    looker_->start();
}

void DumperWatch::looked(quint64 generation, int state, const QString &label, const QString &firmware)
{
    if (generation != generation_ || paused_)
        return;
    emit seen(static_cast<State>(state), label, firmware);
}

#include "DumperWatch.moc"
