/*
 * Keeps a short sliding window of (time, total bytes) samples and works out speed and time left
 * from its two ends. restart() seeds the window, sample() extends and trims it, and the estimates
 * only read it.
 */
#include "core/TransferRate.h"

void TransferRate::restart(qint64 startMs)
{
    startMs_ = startMs;
    samples_.clear();
    samples_.emplace_back(startMs, 0);
}

void TransferRate::sample(qint64 nowMs, qint64 done)
{
    // A falling count would make the difference negative; the old samples are dropped first.
    if (!samples_.empty() && done < samples_.back().second)
        restart(nowMs);
    samples_.emplace_back(nowMs, done);
    // Two samples stay even after a long pause, so a speed is still known.
    while (samples_.size() > 2 && nowMs - samples_.front().first > kWindowMs)
        samples_.pop_front();
}

double TransferRate::bytesPerSecond() const
{
    if (samples_.size() < 2)
        return -1;
    const auto &[firstMs, firstBytes] = samples_.front();
    const auto &[lastMs, lastBytes] = samples_.back();
    // Warm-up counts from the start of the transfer, not from the window's front. Equal times
    // would divide by zero.
    if (lastMs - startMs_ < kWarmUpMs || lastMs <= firstMs || lastBytes <= firstBytes)
        return -1;
    return double(lastBytes - firstBytes) * 1000 / double(lastMs - firstMs);
}

qint64 TransferRate::secondsLeft(qint64 total) const
{
    const double speed = bytesPerSecond();
    if (speed <= 0 || samples_.empty())
        return -1;
    const qint64 left = total > samples_.back().second ? total - samples_.back().second : 0;
    // Rounds to the nearest second: 1500 bytes at 1000 per second gives 2.
    return qint64(double(left) / speed + 0.5);
}

QString minutesAndSeconds(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
