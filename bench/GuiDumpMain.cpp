// Figure 2b and the client's side of figure 4's memory: the real window,
// offscreen, dumps a 5 MiB Mega Drive cartridge through its Dump tab from
// the emulated dumper paced at a USB-like rate, while a 1 ms timer in the
// GUI thread measures the event loop's worst lateness. The same timer first
// runs with the window idle, for comparison. Prints
//   idle_stall_ms, stall_ms, dump_seconds, peak_kib
// and fails unless the saved file is the cartridge image. The image is made
// by the caller; this process reads it only to hand it to the emulated
// dumper, and counts its peak memory from after that, so that the figure is
// what the client holds.
//
//   harix-bench-gui-dump MEGA_DRIVE_IMAGE [BYTES_PER_SECOND]
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "BenchClock.h"
#include "EmulatedDumper.h"
#include "LatenessTimer.h"
#include "PeakMemory.h"
#include "app/TabDialog.h"
#include "consoles/Consoles.h"
#include "core/ConsoleProfile.h"
#include "core/DumpWorker.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

namespace {

constexpr int kRomSize = 5 * 1024 * 1024;
constexpr int kIdleMs = 2000;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "harix-bench-gui-dump: %s\n", what.c_str());
    std::exit(1);
}

// Whether the two files hold the same bytes, read a piece at a time.
bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(65536) != fb.read(65536))
            return false;
    }
    return true;
}

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> readImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(file.size()));
    if (file.read(reinterpret_cast<char *>(bytes.data()), file.size()) != file.size())
        return {};
    return bytes;
}

// Starts the peak of resident memory afresh from what is resident now
// (Linux 4.0 and later); false where the system does not allow it.
bool resetPeakMemory()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

// Runs the event loop, sleeping while it has nothing to do, for `ms` milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerConsoles();
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    if (argc < 2)
        fail("usage: harix-bench-gui-dump MEGA_DRIVE_IMAGE [BYTES_PER_SECOND]");
    const QString imagePath = QString::fromLocal8Bit(argv[1]);
    EmulatorOptions options;
    options.bytesPerSecond = argc > 2 ? std::atoll(argv[2]) : 1000000;
    if (QFileInfo(imagePath).size() != kRomSize)
        fail("the image must hold 5 MiB");

    EmulatedDumper dumper;
    std::string why;
    {
        const std::vector<uint8_t> image = readImage(imagePath);
        if (image.size() != size_t(kRomSize))
            fail("cannot read the cartridge image");
        if (!dumper.dir.isValid() || !EmulatorMount::fuseAvailable(&why) || !dumper.start(image, options, &why))
            fail("cannot mount the emulated dumper: " + why);
    }
    // The emulated dumper serves its own copy of the image: this process
    // gives its copies back and counts its peak memory from here on.
    std::vector<uint8_t>().swap(dumper.image);
    if (!resetPeakMemory())
        fail("cannot start the peak memory afresh (/proc/self/clear_refs)");

    TabDialog window(nullptr);
    window.setWindowFlags(Qt::Window);
    window.show();
    TabGui &page = *window.dumpTab();
    page.settingsPanel()->selectRomSize(kRomSize);
    if (page.settingsPanel()->romSize() != kRomSize)
        fail("the settings panel does not offer a 5 MiB Mega Drive ROM");
    const QString output = dumper.path(QStringLiteral("dump.md"));
    TabGui::setSaveDialog([output](QWidget *, const QString &, const QString &, const QString &) { return output; });

    LatenessTimer lateness(1);
    lateness.restart();
    spin(kIdleMs);
    const double idleStallMs = lateness.worstLatenessMs();

    // The dump is over when its status has arrived and its thread has ended
    // (the Dump tab's buttons come back then).
    int status = -1;
    QEventLoop dumping;
    WorkerThread *worker = page.worker(*consoleProfileByKey(QStringLiteral("md")), true);
    const auto endWhenDone = [&] {
        if (status >= 0 && !page.anyWorkerRunning())
            dumping.quit();
    };
    QObject::connect(worker, &WorkerThread::error, &dumping, [&](int err) {
        status = err;
        endWhenDone();
    });
    QObject::connect(worker, &QThread::finished, &dumping, endWhenDone, Qt::QueuedConnection);
    lateness.restart();
    const double started = monotonicSeconds();
    page.button(1)->click();
    dumping.exec();
    const double dumpSeconds = monotonicSeconds() - started;
    const double stallMs = lateness.worstLatenessMs();

    const long peakKiB = peakResidentKiB();   // before the check below reads any file
    if (status != 1 || !sameContent(output, imagePath))
        fail("the dump through the window did not save the cartridge image");

    std::printf("idle_stall_ms %.3f\nstall_ms %.3f\ndump_seconds %.3f\npeak_kib %ld\n", idleStallMs, stallMs,
                dumpSeconds, peakKiB);
    return 0;
}
