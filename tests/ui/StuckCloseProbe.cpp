// The window program as users start it, driven from inside for the test of
// closing it while the dumper hangs: once the window is up it presses "Dump"
// (1 MiB into the file named by HARIX_PROBE_FILE) and prints "reading" when
// the first chunk is in. The test then stops the dumper. When the window
// says the dumper is not answering, the probe prints "closing" and closes
// the window the way its close button does, answering Yes to the question
// whether to cancel the dump; the test times the rest, up to the end of the
// process.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "LogLines.h"
#include "app/ClientMain.h"
#include "core/WorkerThread.h"
#include "core/DumpWorker.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

namespace {

void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void drive()
{
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<TabGui *>())
            window = w;
    if (!window) {
        QTimer::singleShot(20, qApp, drive);
        return;
    }
    TabGui *page = window->findChild<TabGui *>();
    const QString file = qEnvironmentVariable("HARIX_PROBE_FILE");
    TabGui::setSaveDialog([file](QWidget *, const QString &, const QString &, const QString &) { return file; });
    TabGui::setCloseDialog([](QWidget *, const QString &) { return true; });
    page->settingsPanel()->selectRomSize(1048576);
    page->button(1)->click();

    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, [page, window, watch] {
        static bool reading = false;
        if (!reading && page->progressBar()->value() > 0) {
            reading = true;
            say("reading");
        }
        if (logLines(*page).contains(QStringLiteral("The dumper is not answering."))) {
            watch->stop();
            say("closing");
            window->close();
        }
    });
    watch->start(10);
}

void startProbe()
{
    WorkerThread::setStallTimeout(300);
    QTimer::singleShot(0, qApp, drive);
}

}   // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)

int main(int argc, char **argv)
{
    return runClient(argc, argv);
}
