// The dump's progress on a terminal: one line redrawn in place with percent,
// bytes done, speed and time left, at most ten times a second, and cleared
// at the end. Speed is averaged over the last few seconds and shown only
// once a second of samples is in, so the figures do not jump about.
#pragma once

#include <QElapsedTimer>

#include <cstdio>
#include <deque>
#include <utility>

class ProgressLine {
public:
    // Draws on `out` only when `enabled`.
    ProgressLine(std::FILE *out, bool enabled);

    void update(qint64 done, qint64 total);
    // Removes the line, so what follows starts on a clean one.
    void clear();

    // The line's text for `done` of `total` bytes at `bytesPerSecond`
    // (negative: not known yet).
    static QString text(qint64 done, qint64 total, double bytesPerSecond);

private:
    std::FILE *out_;
    bool enabled_;
    bool drawn_ = false;
    QElapsedTimer clock_;
    qint64 lastDraw_ = -1;
    std::deque<std::pair<qint64, qint64>> samples_;   // (ms, bytes done)
};
