/*
 * Each update feeds the rate estimate and then redraws the line if enough time has passed since
 * the last draw; clear wipes it again. What was drawn, and how wide, is kept between the calls so
 * that blanks can cover it on terminals without escapes.
 */
#include "cli/ProgressLine.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {
constexpr qint64 kRedrawMs = 100;      // ten times a second at most

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}
}   // namespace

ProgressLine::ProgressLine(std::FILE *out, bool enabled, bool escapes) : out_(out), enabled_(enabled), escapes_(escapes)
{
    clock_.start();
    rate_.restart(0);
}

QString ProgressLine::text(qint64 done, qint64 total, double bytesPerSecond)
{
    // Multiplied before dividing, or 3 of 4 bytes would give 0 instead of 75. It rounds down, so
    // 100 appears only once all is done.
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    QString line = QStringLiteral("%1%  %2 of %3 MiB").arg(percent, 3).arg(mebibytes(done), mebibytes(total));
    // Also keeps the time left from dividing by zero.
    if (bytesPerSecond > 0) {
        line += QStringLiteral("  %1 KiB/s").arg(qint64(bytesPerSecond / 1024), 5);
        line += QStringLiteral("  %1 left").arg(minutesAndSeconds(qint64((total - done) / bytesPerSecond + 0.5)));
    }
    return line;
}

void ProgressLine::update(qint64 done, qint64 total)
{
    if (!enabled_)
        return;
    const qint64 now = clock_.elapsed();
    // Sampled before the time check, so the rate also learns from updates that are not drawn.
    rate_.sample(now, done);
    if (lastDraw_ >= 0 && now - lastDraw_ < kRedrawMs)
        return;
    lastDraw_ = now;

    const double speed = rate_.bytesPerSecond();
    const QString line = text(done, total, speed);
    // \r back to the start; \033[K, or blanks, clear what a longer line left.
    if (escapes_)
        std::fprintf(out_, "\r%s\033[K", qPrintable(line));
    else
        std::fprintf(out_, "\r%s%s", qPrintable(line), qPrintable(QString(std::max(0, drawnLength_ - int(line.size())), QLatin1Char(' '))));
    std::fflush(out_);
    drawn_ = true;
    // The widest line so far, not the latest: after 40 and then 30 characters, clear still has 40
    // columns to blank.
    drawnLength_ = std::max(drawnLength_, int(line.size()));
}

void ProgressLine::clear()
{
    if (!drawn_)
        return;
    if (escapes_)
        std::fputs("\r\033[K", out_);
    else
        std::fprintf(out_, "\r%s\r", qPrintable(QString(drawnLength_, QLatin1Char(' '))));
    std::fflush(out_);
    drawn_ = false;
    drawnLength_ = 0;
}

bool ProgressLine::takesEscapes(const char *term)
{
    return term && *term && std::strcmp(term, "dumb") != 0;
}
