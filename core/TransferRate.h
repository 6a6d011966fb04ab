// The speed of a transfer and the time it has left, smoothed so that a
// display does not jump about: the speed is averaged over the last few
// seconds and known only once a second of samples is in.
#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <utility>

class TransferRate {
public:
    // A new transfer starts at `startMs`.
    void restart(qint64 startMs);
    // `done` bytes were through at `nowMs`. Fewer than before starts over
    // (a second read of the same ROM).
    void sample(qint64 nowMs, qint64 done);

    // Bytes per second, or a negative value while not known yet.
    double bytesPerSecond() const;
    // Whole seconds left for `total` bytes at the current speed; negative while not known.
    qint64 secondsLeft(qint64 total) const;

private:
    static constexpr qint64 kWindowMs = 3000;   // speed over the last three seconds
    static constexpr qint64 kWarmUpMs = 1000;   // nothing before a second of samples

    qint64 startMs_ = 0;
    std::deque<std::pair<qint64, qint64>> samples_;   // (ms, bytes done)
};

// Seconds as minutes and seconds: "0:07", "12:30".
QString minutesAndSeconds(qint64 seconds);
