// Linked into the start-up benchmark's builds of a program, and preloaded
// (LD_PRELOAD) into the installed window program by .ci/package.sh; never
// part of the client itself. Once the first top-level window has been
// painted and the event loop is back, prints "shown <monotonic seconds>",
// "peak_kib <peak resident memory>" and "title <the window's title>", then
// ends the program normally. It hooks in when the application object is
// built, so the program's own main() runs unchanged.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "BenchClock.h"
#include "PeakMemory.h"

namespace {

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            painted_ = true;
            // The paint is under way: report once it has reached the screen
            // and control is back in the event loop.
            QPointer<QWidget> window = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, qApp, [window] {
                std::printf("shown %.6f\npeak_kib %ld\n", monotonicSeconds(), peakResidentKiB());
                if (window)
                    std::printf("title %s\n", window->windowTitle().toUtf8().constData());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
};

void installFirstPaintProbe()
{
    qApp->installEventFilter(new FirstPaintProbe(qApp));
    // A window that never paints ends the run with an error, not a hang.
    QTimer::singleShot(20000, qApp, [] {
        std::fputs("no window was painted within 20 s\n", stderr);
        QCoreApplication::exit(3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintProbe)
