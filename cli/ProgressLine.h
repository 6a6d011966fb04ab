// The dump's progress on a terminal: one line redrawn in place with percent,
// bytes done, speed and time left, at most ten times a second, and cleared
// at the end, with the smoothed speed and time left.
#pragma once

#include <QElapsedTimer>

#include <cstdio>

#include "core/TransferRate.h"

class ProgressLine {
public:
    // Draws on `out` only when `enabled`; `escapes`: the terminal takes
    // ANSI escapes (one clears the rest of the line), else blanks do.
    ProgressLine(std::FILE *out, bool enabled, bool escapes);

    // Whether a terminal of this TERM (null: none set) takes ANSI escapes:
    // not "dumb", nor a terminal whose type is not told.
    static bool takesEscapes(const char *term);

    void update(qint64 done, qint64 total);
    // Removes the line, so what follows starts on a clean one.
    void clear();

    // The line's text for `done` of `total` bytes at `bytesPerSecond`
    // (negative: not known yet).
    static QString text(qint64 done, qint64 total, double bytesPerSecond);

private:
    std::FILE *out_;
    bool enabled_;
    bool escapes_;
    bool drawn_ = false;
    int drawnLength_ = 0;   // characters the drawn line has, for blanks to cover
    QElapsedTimer clock_;
    qint64 lastDraw_ = -1;
    TransferRate rate_;
};
