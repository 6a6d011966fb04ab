// Figures 2b and 4, from child processes so that each is measured from its
// very start (offscreen):
// - start-up: time from creating the process to its main window painted,
//   the client's own program against an empty Qt widgets program, in
//   alternating runs;
// - the GUI thread's longest stall during a paced 5 MiB dump in the real
//   window, against the same timer with the window idle;
// - peak resident memory during that dump, against the empty program's.
//
//   harix-bench-window [START_UP_RUNS] [DUMP_RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchRow.h"
#include "BenchStats.h"
#include "ChildProcess.h"
#include "emulator/SyntheticCartridge.h"

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "harix-bench-window: %s\n", what.c_str());
    std::exit(1);
}

// The cartridge image of the windowed dump, made here so that the measured
// process holds only what the client holds; removed again at the end.
class ImageFile {
public:
    ImageFile()
    {
        char pattern[] = "/tmp/harix-bench-window-XXXXXX";
        if (::mkdtemp(pattern))
            folder_ = pattern;
    }
    ~ImageFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    bool write(const std::vector<uint8_t> &image)
    {
        path_ = folder_ + "/cartridge.md";
        return !folder_.empty() && writeImageFile(path_, image);
    }
    const std::string &path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

struct StartUp {
    double seconds = 0;
    double peakKiB = 0;
};

StartUp startUp(const std::string &program)
{
    const ChildResult child = runChild(program, {});
    StartUp result;
    double shownAt = 0;
    if (!child.ran || !findValue(child.output, "shown", shownAt) ||
        !findValue(child.output, "peak_kib", result.peakKiB))
        fail(program + " did not report its window shown");
    result.seconds = shownAt - child.spawnedAt;
    return result;
}

double value(const ChildResult &child, const char *key)
{
    double v = 0;
    if (!findValue(child.output, key, v))
        fail(std::string("the windowed dump did not report ") + key);
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    const int startUpRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int dumpRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = ownFolder();
    const std::string client = folder + "/harix-bench-client-window";
    const std::string empty = folder + "/harix-bench-empty-window";

    // One of each first: the dynamic loader's and the font caches.
    startUp(client);
    startUp(empty);
    std::vector<double> clientTimes, emptyTimes, clientPeaks, emptyPeaks;
    for (int run = 0; run < startUpRuns; ++run) {
        const bool clientFirst = run % 2 == 0;
        const StartUp first = startUp(clientFirst ? client : empty);
        const StartUp second = startUp(clientFirst ? empty : client);
        const StartUp &c = clientFirst ? first : second;
        const StartUp &e = clientFirst ? second : first;
        clientTimes.push_back(c.seconds);
        emptyTimes.push_back(e.seconds);
        clientPeaks.push_back(c.peakKiB);
        emptyPeaks.push_back(e.peakKiB);
        std::printf("# start-up run %d: client %.1f ms, empty %.1f ms\n", run + 1, c.seconds * 1e3,
                    e.seconds * 1e3);
    }

    ImageFile image;
    if (!image.write(makeMegaDriveImage(5 * 1024 * 1024)))
        fail("cannot write the cartridge image");
    std::vector<double> stalls, idleStalls, peaks;
    for (int run = 0; run < dumpRuns; ++run) {
        const ChildResult child = runChild(folder + "/harix-bench-gui-dump", {image.path(), "1000000"});
        if (!child.ran)
            fail("the dump through the window failed");
        stalls.push_back(value(child, "stall_ms"));
        idleStalls.push_back(value(child, "idle_stall_ms"));
        peaks.push_back(value(child, "peak_kib"));
        std::printf("# windowed dump run %d: %.2f s, worst lateness %.2f ms (idle %.2f ms), peak %.0f KiB\n",
                    run + 1, value(child, "dump_seconds"), stalls.back(), idleStalls.back(), peaks.back());
    }

    const double stall = median(stalls);
    printRow({"2. GUI thread's longest stall, MD 5 MiB dump", formatNumber(stall, 1) + " ms",
              formatNumber(median(idleStalls), 1) + " ms (idle window)", "-", "< 16 ms", verdict(stall < 16.0)});
    const double clientStart = median(clientTimes);
    const double emptyStart = median(emptyTimes);
    const double startRatio = clientStart / emptyStart;
    printRow({"4. Start-up to window shown", formatNumber(clientStart * 1e3, 1) + " ms",
              formatNumber(emptyStart * 1e3, 1) + " ms (empty Qt)", formatNumber(startRatio, 2), "<= 1.5",
              verdict(startRatio <= 1.5)});
    std::printf("# peak memory at start-up: client %.1f MiB, empty %.1f MiB\n", median(clientPeaks) / 1024.0,
                median(emptyPeaks) / 1024.0);
    const double clientPeak = median(peaks) / 1024.0;
    const double emptyPeak = median(emptyPeaks) / 1024.0;
    printRow({"4. Peak memory, MD 5 MiB dump", formatNumber(clientPeak, 1) + " MiB",
              formatNumber(emptyPeak, 1) + " MiB (empty Qt)", formatNumber(clientPeak / emptyPeak, 2), "-", "-"});
    return 0;
}
