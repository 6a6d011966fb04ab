// Figure 7: time to a trusted dump at the device's rate.
//
// A 1 MiB Mega Drive cartridge in the emulated dumper, paced at a USB-like
// rate, dumped by the client's own session (a Dump request as the front
// ends make it, the default read policy: read again when nothing vouches
// for the first read), timed from start() to the session's result:
//   known    a list of known dumps holds the image's size and CRC-32, so
//            one read is enough; held against one read's bytes / rate;
//   unknown  no list and a spoiled header checksum, so nothing vouches and
//            the client reads twice; held against two reads' bytes / rate;
//   flaky    one data line flipping now and then, with the list loaded:
//            the reads disagree and the client settles the blocks that
//            differ; the saved file must equal the image and be verified.
// Beside them, "the plain way" with the same emulated dumper: whole reads
// of DUMP.ROM (in 128 KiB chunks, as the client's Mega Drive dump reads)
// again and again until two consecutive ones are byte-identical, capped.
//
//   harix-bench-confidence [--runs N] [--rate BYTES] [--cap N]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchRow.h"
#include "BenchStats.h"
#include "KnownDumpsXml.h"
#include "SessionBench.h"
#include "consoles/Consoles.h"
#include "core/ConsoleProfile.h"
#include "core/DumpSession.h"
#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

namespace {

using Console = EmulatorOptions::Console;
using Operation = DumpSession::Operation;

constexpr int kRomSize = 1024 * 1024;
constexpr uint32_t kChunk = 128 * 1024;   // as the client's Mega Drive dump reads
constexpr int kFlakyLine = 3;
constexpr double kFlakyRate = 1.0 / 50000;
constexpr uint64_t kFlakySeed = 20240607;

enum class Case { Known, Unknown, Flaky };

const char *labelOf(Case c)
{
    switch (c) {
    case Case::Known:
        return "known";
    case Case::Unknown:
        return "unknown";
    case Case::Flaky:
        return "flaky D3, known";
    }
    return "";
}

// The cartridge: a valid header checksum, except in the unknown case,
// where the stored checksum's low byte is spoiled so that nothing vouches.
std::vector<uint8_t> cartridgeImage(Case c)
{
    std::vector<uint8_t> image = makeMegaDriveImage(size_t(kRomSize), 5);
    if (c == Case::Unknown)
        image[0x18F] = uint8_t(image[0x18F] ^ 0x5A);
    return image;
}

void startCartridge(EmulatedDumper &dumper, const std::vector<uint8_t> &image, double rate, bool flaky)
{
    EmulatorOptions options = emulatorOptions(Console::MegaDrive);
    options.bytesPerSecond = int64_t(rate);
    if (flaky) {
        options.flakyDataLine = kFlakyLine;
        options.flakyRate = kFlakyRate;
        options.seed = kFlakySeed;
    }
    mountCartridge(dumper, image, options);
}

DumpSession::Request dumpRequest(const QString &file)
{
    DumpSession::Request request;
    request.operation = Operation::Dump;
    request.console = &profileOf("md");
    request.file = file;
    request.romSize = kRomSize;
    request.replace = true;
    // request.readPolicy keeps its default: read again when not verified.
    return request;
}

struct CaseFigures {
    double seconds = 0;          // median
    std::vector<int> reads;      // whole reads of each run
    bool exact = true;           // every saved file equals the image
    bool verified = true;        // every run verified by the list
};

CaseFigures dumpCase(Case c, int runs, double rate)
{
    const std::vector<uint8_t> image = cartridgeImage(c);
    EmulatedDumper dumper;
    startCartridge(dumper, image, rate, c == Case::Flaky);
    const QByteArray bytes = dumper.imageBytes(size_t(kRomSize));
    DumpSession session;
    if (c != Case::Unknown) {
        const QString list = dumper.path(QStringLiteral("list.dat"));
        if (!writeBytes(list, knownDumpsXml(QStringLiteral("Bench Dumps"), {KnownRom{QStringLiteral("Bench Cart"), bytes}})))
            fail("cannot write the list of known dumps");
        QString why;
        if (!session.knownDumps().add(list, false, &why))
            fail("cannot load the list of known dumps: " + why.toStdString());
    }
    const QString file = dumper.path(QStringLiteral("game.bin"));
    const DumpSession::Request request = dumpRequest(file);
    const std::string what = std::string("dump of the ") + labelOf(c) + " cartridge";

    // One run first: the dynamic loader, the worker's thread, the FUSE connection.
    timeSession(session, request, what);

    CaseFigures figures;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(file);
        const SessionRun r = timeSession(session, request, what);
        times.push_back(r.seconds);
        figures.reads.push_back(r.result.reads);
        const bool exact = fileBytes(file) == bytes;
        figures.exact = figures.exact && exact;
        figures.verified = figures.verified && (r.result.trust.level == DumpTrust::Level::Verified);
        std::printf("# %s, run %d: %.3f s, %d whole reads, %d bytes settled in %d unstable ranges, "
                    "suspect lines %s, %s, %s\n",
                    labelOf(c), run + 1, r.seconds, r.result.reads, r.result.unstableBytes,
                    int(r.result.unstable.size()),
                    r.result.suspectLines.isEmpty() ? "none" : qPrintable(r.result.suspectLines.join(QLatin1Char(','))),
                    exact ? "byte-exact" : "NOT the image", (r.result.trust.level == DumpTrust::Level::Verified) ? "verified" : "not verified");
    }
    figures.seconds = median(times);
    std::printf("# %s: %.3f to %.3f s, median %.3f s\n", labelOf(c), smallest(times), largest(times),
                figures.seconds);
    return figures;
}

// One whole read of DUMP.ROM in 128 KiB chunks; false when a read fails.
bool readWhole(std::vector<uint8_t> &into)
{
    for (uint32_t offset = 0; offset < uint32_t(kRomSize); offset += kChunk) {
        const uint32_t wanted = std::min(kChunk, uint32_t(kRomSize) - offset);
        if (readDumpFile(offset, into.data() + offset, wanted) < int(wanted))
            return false;
    }
    return true;
}

struct PlainFigures {
    double seconds = 0;        // median
    std::vector<int> reads;    // whole reads of each run
    bool agreed = true;        // every run ended with two agreeing reads
    bool exact = true;         // and those were the image
};

// The plain way: whole reads until two consecutive ones are byte-identical,
// at most `cap` reads.
PlainFigures plainCase(bool flaky, int runs, double rate, int cap)
{
    const std::vector<uint8_t> image = cartridgeImage(Case::Known);
    EmulatedDumper dumper;
    startCartridge(dumper, image, rate, flaky);
    std::vector<uint8_t> previous(kRomSize), current(kRomSize);
    const char *label = flaky ? "plain way, flaky D3" : "plain way, clean";

    // The device link reads the drive discovery names; the session would
    // find it, this loop is pointed at it.
    CurrentDevice.driveLetter = dumper.emulator.mountPoint();
    // Warm up: one chunk, the FUSE connection.
    if (readDumpFile(0, current.data(), kChunk) < int(kChunk))
        fail("the plain way's first read failed");

    PlainFigures figures;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double started = monotonicSeconds();
        int reads = 0;
        bool agreed = false;
        while (reads < cap) {
            if (!readWhole(current))
                fail("a whole read of DUMP.ROM failed");
            ++reads;
            if (reads > 1 && current == previous) {
                agreed = true;
                break;
            }
            previous.swap(current);
        }
        times.push_back(monotonicSeconds() - started);
        figures.reads.push_back(reads);
        figures.agreed = figures.agreed && agreed;
        const bool exact = agreed && current == image;
        figures.exact = figures.exact && exact;
        std::printf("# %s, run %d: %.3f s, %d whole reads, %s\n", label, run + 1, times.back(), reads,
                    agreed ? (exact ? "two agreed on the image" : "two agreed on WRONG bytes")
                           : "no two consecutive reads agreed (capped)");
    }
    figures.seconds = median(times);
    std::printf("# %s: %.3f to %.3f s, median %.3f s\n", label, smallest(times), largest(times), figures.seconds);
    return figures;
}

std::string readsText(const std::vector<int> &reads)
{
    std::vector<int> sorted = reads;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty())
        return "0";
    if (sorted.front() == sorted.back())
        return std::to_string(sorted.front());
    return std::to_string(sorted.front()) + "-" + std::to_string(sorted.back());
}

bool allReads(const std::vector<int> &reads, int count)
{
    return std::all_of(reads.begin(), reads.end(), [count](int r) { return r == count; });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Time to a trusted dump at the device's rate."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each case, after one to warm up (default 3)."),
                                        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption rateOption = pacedRateOption();
    const QCommandLineOption capOption(QStringLiteral("cap"),
                                       QStringLiteral("Most whole reads the plain way makes (default 10)."),
                                       QStringLiteral("N"), QStringLiteral("10"));
    parser.addOptions({runsOption, rateOption, capOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int cap = std::max(2, parser.value(capOption).toInt());
    // The session keeps settings and learned cartridges.
    const std::unique_ptr<QTemporaryDir> home = useOwnUserFolders("harix-bench-confidence");
    if (!home)
        return 1;

    registerConsoles();
    try {
        const double rate = pacedRate(parser, rateOption);
        const double oneRead = double(kRomSize) / rate;
        const CaseFigures known = dumpCase(Case::Known, runs, rate);
        const CaseFigures unknown = dumpCase(Case::Unknown, runs, rate);
        const CaseFigures flaky = dumpCase(Case::Flaky, runs, rate);
        const PlainFigures plainClean = plainCase(false, runs, rate, cap);
        const PlainFigures plainFlaky = plainCase(true, runs, rate, cap);

        const double knownRatio = known.seconds / oneRead;
        printRow({"7. Trusted dump at device speed, MD 1 MiB known", formatNumber(known.seconds, 3) + " s",
                  formatNumber(oneRead, 3) + " s (bytes / rate)", formatNumber(knownRatio, 3), "<= 1.02",
                  verdict(knownRatio <= 1.02 && allReads(known.reads, 1) && known.exact && known.verified)});
        const double unknownRatio = unknown.seconds / (2 * oneRead);
        printRow({"7. Trusted dump at device speed, MD 1 MiB unknown", formatNumber(unknown.seconds, 3) + " s",
                  formatNumber(2 * oneRead, 3) + " s (2 reads / rate)", formatNumber(unknownRatio, 3),
                  "2 reads", verdict(allReads(unknown.reads, 2) && unknown.exact)});
        const double flakyRatio = flaky.seconds / oneRead;
        printRow({"7. Trusted dump at device speed, MD 1 MiB flaky D3", formatNumber(flaky.seconds, 3) + " s",
                  formatNumber(oneRead, 3) + " s (bytes / rate)", formatNumber(flakyRatio, 2), "< 2.3",
                  verdict(flakyRatio < 2.3 && flaky.exact && flaky.verified)});
        printRow({"7. (plain way) MD 1 MiB known, reads until 2 agree", formatNumber(known.seconds, 3) + " s",
                  formatNumber(plainClean.seconds, 3) + " s (plain, " + readsText(plainClean.reads) + " reads)",
                  formatNumber(known.seconds / plainClean.seconds, 2), "-", "-"});
        printRow({"7. (plain way) MD 1 MiB flaky D3, reads until 2 agree", formatNumber(flaky.seconds, 3) + " s",
                  formatNumber(plainFlaky.seconds, 3) + " s (plain, " + readsText(plainFlaky.reads) + " reads" +
                      (plainFlaky.agreed ? "" : ", capped") + ")",
                  formatNumber(flaky.seconds / plainFlaky.seconds, 2), "-", "-"});
        std::printf("# the plain way, clean: %s; flaky: %s\n",
                    plainClean.agreed ? (plainClean.exact ? "agreed on the image" : "agreed on wrong bytes")
                                      : "never agreed",
                    plainFlaky.agreed ? (plainFlaky.exact ? "agreed on the image" : "agreed on wrong bytes")
                                      : "never agreed within the cap");
    } catch (const Failure &failure) {
        std::fprintf(stderr, "harix-bench-confidence: %s\n", failure.what());
        return 1;
    }
    return 0;
}
