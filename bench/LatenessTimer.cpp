/*
 * Takes the gap between two ticks beyond the interval as lateness and keeps the largest.
 */
#include "LatenessTimer.h"

#include "BenchClock.h"

LatenessTimer::LatenessTimer(int intervalMs, QObject *parent) : QObject(parent), intervalMs_(intervalMs)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &LatenessTimer::tick);
}

void LatenessTimer::restart()
{
    worstMs_ = 0;
    last_ = monotonicSeconds();
    timer_.start();
}

void LatenessTimer::tick()
{
    const double now = monotonicSeconds();
    // A 1 ms timer whose ticks come 5 ms apart was 4 ms late.
    const double lateMs = (now - last_) * 1e3 - intervalMs_;
    if (lateMs > worstMs_)
        worstMs_ = lateMs;
    last_ = now;
}
