#include "core/DumperWatch.h"

#include <QThread>

#include <atomic>

#include <vector>

#include "core/WorkerThread.h"
#include "device/DeviceLink.h"

// One look per start: a short thread without an event loop, started again
// for each look, so nothing of it lingers between looks. It posts nothing:
// the watch collects what it saw once `idle` is true again, so the whole
// hand-off is one atomic that tools that check threads see, where Qt's own
// event queue between threads is not.
class DumperLooker : public QThread {
public:
    quint64 generation = 0;   // set before start(), read by run()
    DumperSighting sighting;  // written by run(), read once `idle` is true
    // Set by run() as its last step: what run() did is visible to whoever
    // reads it true.
    std::atomic<bool> idle{true};

protected:
    void run() override
    {
        sighting = lookForDumper();
        idle.store(true, std::memory_order_release);
    }
};

namespace {
constexpr unsigned long kStopWaitMs = 500;
// How soon a look's end is collected.
constexpr int kCollectMs = 25;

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
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &DumperWatch::look);
    collect_.setInterval(kCollectMs);
    connect(&collect_, &QTimer::timeout, this, &DumperWatch::collect);
}

DumperWatch::~DumperWatch()
{
    timer_.stop();
    collect_.stop();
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
    collect_.start();
}

void DumperWatch::collect()
{
    if (!looker_->idle.load(std::memory_order_acquire))
        return;
    collect_.stop();
    // A look begun before a pause is stale.
    if (looker_->generation != generation_ || paused_)
        return;
    const DumperSighting &seen = looker_->sighting;
    const State state = seen.state == DumperSighting::State::Found   ? Found
                        : seen.state == DumperSighting::State::InUse ? InUse
                                                                     : NotFound;
    emit this->seen(state, QString::fromUtf8(seen.label.c_str()), QString::fromUtf8(seen.identity.c_str()));
}
