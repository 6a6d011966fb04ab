// Takes the window's screenshots for the documentation and the software
// centre: each console idle (after Info) and in the middle of a dump, against
// the emulated dumper with a synthetic cartridge. Meant to run under a real
// X server such as Xvfb (scripts/screenshots.sh), so the images are what a
// screen shows.
//   harix-screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "EmulatedDumper.h"
#include "app/ClientMain.h"
#include "app/TabDialog.h"
#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"
#include "core/DumpWorker.h"
#include "ui/TabGui.h"

namespace {

// Runs the event loop until `done` holds or `timeoutMs` passes. Everything
// `done` looks at changes by an event (a signal from a worker, a repaint, the
// window being shown), so it is checked again after each one; the loop sleeps
// until the next event, and a timer wakes it at the deadline.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Set again for what is left, should it have fired a little early.
        if (!wake.isActive())
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    return true;
}

bool shoot(TabDialog &window, const QString &path)
{
    // What the screen shows of the window, as the X server has it.
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "Could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool shootConsole(const QString &folder, int row, bool megaDrive)
{
    const size_t size = megaDrive ? 1024 * 1024 : 256 * 1024;
    EmulatorOptions options;
    options.console = megaDrive ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
    // Slow enough that the middle of the dump lasts for a screenshot.
    options.bytesPerSecond = megaDrive ? 128 * 1024 : 32 * 1024;
    EmulatedDumper dumper;
    std::string error;
    if (!dumper.start(megaDrive ? makeMegaDriveImage(size, 3) : makeMasterSystemImage(size, 5), options, &error)) {
        std::fprintf(stderr, "The emulated dumper did not start: %s\n", error.c_str());
        return false;
    }

    TabDialog window;
    window.resize(760, 620);
    window.show();
    if (!waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 5000))
        return false;
    window.consoleButton(row)->click();
    TabGui *page = window.dumpTab();
    const auto idle = [page] { return !page->anyWorkerRunning() && page->button(0)->isEnabled(); };
    // Info first, so the log and the preselected size show what it found.
    page->button(0)->click();
    if (!waitFor(idle, 30000)
        || !waitFor([page] { return page->dumperStatusLabel()->text().startsWith(QStringLiteral("Dumper attached")); },
                    10000)) {
        std::fprintf(stderr, "Info or the dumper status did not come\n");
        return false;
    }
    const QString name = QLatin1String(megaDrive ? "md" : "sms");
    if (!shoot(window, QDir(folder).filePath(name + QStringLiteral("-idle.png"))))
        return false;

    const QString out = dumper.path(QStringLiteral("dump.bin"));
    TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    page->button(1)->click();
    if (!waitFor([page] { return !page->speedLabel()->text().isEmpty(); }, 15000)) {
        std::fprintf(stderr, "The dump showed no speed\n");
        return false;
    }
    waitFor([page] { return page->progressBar()->value() * 3 >= page->progressBar()->maximum(); }, 15000);
    const bool shot = shoot(window, QDir(folder).filePath(name + QStringLiteral("-dumping.png")));
    page->cancelButton()->click();
    waitFor(idle, 30000);
    return shot;
}

}   // namespace

int main(int argc, char **argv)
{
    useHighDpiScaling();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: harix-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The real drives stay out of it: only the emulated dumper is looked at.
    setDriveQueries({[] { return std::vector<std::string>{}; }, {}, {}});
    const bool ok = shootConsole(folder, 0, true) && shootConsole(folder, 1, false);
    return ok ? 0 : 1;
}
