#include "core/DumperWatch.h"

#include <QThread>

#include <vector>

#include "device/DeviceLink.h"

// Lives on the watch's thread and does the looking there.
class DumperLooker : public QObject {
    Q_OBJECT
public slots:
    void look(quint64 generation)
    {
        const DumperSighting seen = lookForDumper();
        const int state = seen.state == DumperSighting::State::Found   ? DumperWatch::Found
                          : seen.state == DumperSighting::State::InUse ? DumperWatch::InUse
                                                                       : DumperWatch::NotFound;
        emit looked(generation, state, QString::fromUtf8(seen.label.c_str()),
                    QString::fromUtf8(seen.identity.c_str()));
    }

signals:
    void looked(quint64 generation, int state, const QString &label, const QString &firmware);
};

namespace {
constexpr unsigned long kStopWaitMs = 500;

// Threads stuck in a look when their watch went. Reachable until the
// program ends, and never destroyed while they may still run.
struct StuckLook {
    std::unique_ptr<QThread> thread;
    std::unique_ptr<DumperLooker> looker;
};
std::vector<StuckLook> &stuckLooks()
{
    static auto *looks = new std::vector<StuckLook>;
    return *looks;
}
}   // namespace

DumperWatch::DumperWatch(QObject *parent)
    : QObject(parent), thread_(std::make_unique<QThread>()), looker_(std::make_unique<DumperLooker>())
{
    thread_->setObjectName(QStringLiteral("DumperWatch"));
    looker_->moveToThread(thread_.get());
    connect(looker_.get(), &DumperLooker::looked, this, &DumperWatch::looked, Qt::QueuedConnection);
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &DumperWatch::look);
    thread_->start();
}

DumperWatch::~DumperWatch()
{
    timer_.stop();
    disconnect(looker_.get(), nullptr, this, nullptr);
    thread_->quit();
    if (!thread_->wait(kStopWaitMs))
        stuckLooks().push_back({std::move(thread_), std::move(looker_)});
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
    if (paused_ || lookUnderWay_)
        return;
    lookUnderWay_ = true;
    QMetaObject::invokeMethod(looker_.get(), "look", Qt::QueuedConnection, Q_ARG(quint64, generation_));
}

void DumperWatch::looked(quint64 generation, int state, const QString &label, const QString &firmware)
{
    lookUnderWay_ = false;
    if (generation != generation_ || paused_)
        return;
    emit seen(static_cast<State>(state), label, firmware);
}

#include "DumperWatch.moc"
