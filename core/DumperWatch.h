// Watches for the dumper while no operation runs, so the window can show
// whether one is attached without a press of a button. It looks every couple
// of seconds on a thread of its own (a drive that hangs never freezes the
// window), reads nothing but the identity block, and that only under the
// dumper's lock; it never reads the cartridge window or sends a command.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class DumperLooker;

class DumperWatch : public QObject {
    Q_OBJECT
public:
    // NotAnswering: a look has been waiting on the drive for as long as an
    // operation's device call may take.
    enum State { NotFound, Found, InUse, NotAnswering };
    Q_ENUM(State)

    static constexpr int kDefaultIntervalMs = 2000;

    explicit DumperWatch(QObject *parent = nullptr);
    // A look stuck on a drive that does not answer is not waited for: its
    // thread is left to end with the program.
    ~DumperWatch() override;

    void setInterval(int ms);
    // Looks at once and then every interval.
    void resume();
    // No look starts until resume(), and what a look already under way sees is dropped.
    void pause();
    bool isPaused() const { return paused_; }

signals:
    // `label` and `firmware` are the drive's own texts, as read.
    void seen(DumperWatch::State state, const QString &label, const QString &firmware);

private:
    void look();
    // Tells what the look that ended saw, unless it is stale.
    void collect();

    QTimer timer_;
    QTimer collect_;   // runs while a look is under way
    std::unique_ptr<DumperLooker> looker_;
    bool paused_ = true;
    quint64 generation_ = 0;   // advanced by pause(): older looks are stale
    QElapsedTimer lookStarted_;
    bool toldNotAnswering_ = false;   // for the look under way
};
