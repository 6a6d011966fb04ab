// Preloaded (LD_PRELOAD) into the installed window program by
// .ci/package.sh, never linked into it: once the first top-level window has
// been painted and the event loop is back, prints "title: <its title>" on
// stdout and ends the program normally. The offscreen platform has no window
// manager that could report the title; this reads the one the window
// really shows, from the program as installed.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class TitleProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            painted_ = true;
            QPointer<QWidget> window = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, qApp, [window] {
                if (window)
                    std::printf("title: %s\n", window->windowTitle().toUtf8().constData());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
};

void installTitleProbe()
{
    qApp->installEventFilter(new TitleProbe(qApp));
    // A window that never paints ends the run with an error, not a hang.
    QTimer::singleShot(20000, qApp, [] {
        std::fputs("window-title-probe: no window was painted within 20 s\n", stderr);
        QCoreApplication::exit(3);
    });
}

}   // namespace

Q_COREAPP_STARTUP_FUNCTION(installTitleProbe)
