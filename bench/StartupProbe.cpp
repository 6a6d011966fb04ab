// Linked into the start-up benchmark's builds of a program (never into the
// client itself): once the first top-level window has been painted and the
// event loop is back, prints "shown <monotonic seconds>" and
// "peak_kib <peak resident memory>", then ends the program normally.
// It hooks in when the application object is built, so the program's own
// main() runs unchanged.
#include <QCoreApplication>
#include <QEvent>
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
            QTimer::singleShot(0, qApp, [] {
                std::printf("shown %.6f\npeak_kib %ld\n", monotonicSeconds(), peakResidentKiB());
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
    // A window that never paints must not hang the benchmark.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintProbe)
