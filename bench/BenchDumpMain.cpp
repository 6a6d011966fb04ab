// Figures 1 and 2a: the client's dump workers against the device, and the
// mappers' share of a dump at device speed.
//
// Full speed: alternating runs of the client's own worker and of the floor
// program over the same emulated dumper, medians and their ratio. The two
// output files must be byte for byte the cartridge image, or the run fails.
// Paced: the same dumps with the emulated dumper at a USB-like rate, held
// against the time the device needs to deliver its bytes.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "BenchRow.h"
#include "BenchStats.h"
#include "ChildProcess.h"
#include "EmulatedDumper.h"
#include "WorkerDump.h"
#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"
#include "md/MdProfile.h"
#include "md/MdWorkers.h"
#include "sms/SmsProfile.h"
#include "sms/SmsWorkers.h"

namespace {

struct DumpCase {
    const char *label;
    const char *floorConsole;
    bool megaDrive;
    int romSize;
    // Bytes the device moves for it: the byte-lane view doubles an 8-bit cartridge.
    double deviceBytes() const { return megaDrive ? romSize : 2.0 * romSize; }
};

// The 5 MiB Mega Drive cartridge is on the Sega 315-5779: its header states
// a ROM end above the 4 MiB bus, and the worker reads pages 8 and 9 through
// slot 7 (the floor too).
const DumpCase kCases[] = {
    {"MD 5 MiB (315-5779)", "md", true, 5 * 1024 * 1024},
    {"SMS 1 MiB", "sms", false, 1024 * 1024},
};

// A Codemasters cartridge against a Sega-mapped one of the same size.
constexpr int kMapperPairSize = 256 * 1024;

// As the front ends run it: with the report beside the dump, whose hashes
// are computed while the chunks arrive.
std::unique_ptr<DumpWorker> makeWorker(bool megaDrive)
{
    std::unique_ptr<DumpWorker> worker;
    if (megaDrive)
        worker = std::make_unique<mdThreadDump>(megaDriveProfile());
    else
        worker = std::make_unique<smsThreadDump>(masterSystemProfile());
    worker->write_report = true;
    // One whole read, as the floor makes and as bytes / rate counts: a
    // second read (the default when nothing known vouches for the first) is
    // figure 7's.
    worker->read_policy = DumpWorker::ReadPolicy::Never;
    return worker;
}

bool fileHolds(const QString &path, const std::vector<uint8_t> &expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return static_cast<size_t>(bytes.size()) == expected.size() &&
           std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t *>(bytes.constData()));
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "harix-bench-dump: %s\n", what.c_str());
    std::exit(1);
}

// Mounts the case's synthetic cartridge (default seeds) in `cartridge`,
// paced to `bytesPerSecond` (0 for full speed), as the client's drive.
bool startCartridge(EmulatedDumper &cartridge, const DumpCase &c, int64_t bytesPerSecond, std::string *error,
                    bool codemasters = false)
{
    if (!EmulatorMount::fuseAvailable(error))
        return false;
    const size_t size = static_cast<size_t>(c.romSize);
    EmulatorOptions options;
    options.console = c.megaDrive ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
    options.bytesPerSecond = bytesPerSecond;
    std::vector<uint8_t> image = c.megaDrive ? makeMegaDriveImage(size) : makeMasterSystemImage(size);
    if (codemasters) {
        setCodemastersHeader(image);
        options.mapper = "codemasters";
    }
    return cartridge.start(image, options, error);
}

// Where the dumped files go: the folder given, else the dumper's own.
QString outputFolder(const EmulatedDumper &cartridge, const QString &folder)
{
    return folder.isEmpty() ? cartridge.dir.path() : folder;
}

double timeClient(DumpWorker &worker, const QString &output, const DumpCase &c,
                  const std::vector<uint8_t> &image)
{
    QFile::remove(output);
    const TimedDump run = runTimedDump(worker, output, c.romSize);
    if (!run.succeeded || !fileHolds(output, image))
        fail(std::string("the client's ") + c.label + " dump did not save the cartridge image");
    return run.seconds;
}

double timeFloor(const std::string &floorProgram, const std::string &mount, const QString &output,
                 const DumpCase &c, const std::vector<uint8_t> &image)
{
    QFile::remove(output);
    const ChildResult child = runChild(
        floorProgram, {c.floorConsole, mount, std::to_string(c.romSize), output.toStdString()});
    double seconds = 0;
    if (!child.ran || !findValue(child.output, "seconds", seconds) || !fileHolds(output, image))
        fail(std::string("the floor's ") + c.label + " dump did not save the cartridge image");
    return seconds;
}

void fullSpeed(const DumpCase &c, int rounds, const QString &folder)
{
    EmulatedDumper cartridge;
    std::string why;
    if (!startCartridge(cartridge, c, 0, &why))
        fail("cannot mount the emulated dumper: " + why);
    const auto worker = makeWorker(c.megaDrive);
    const std::string floorProgram = ownFolder() + "/harix-bench-floor";
    const std::string &mount = cartridge.emulator.mountPoint();
    const QString out = outputFolder(cartridge, folder);
    const QString clientOut = out + "/client.rom";
    const QString floorOut = out + "/floor.rom";

    // One of each first: caches, the dynamic loader, the FUSE connection.
    timeClient(*worker, clientOut, c, cartridge.image);
    timeFloor(floorProgram, mount, floorOut, c, cartridge.image);

    std::vector<double> client, floor;
    for (int round = 0; round < rounds; ++round) {
        // Alternate who goes first, so neither always follows the other.
        if (round % 2 == 0) {
            client.push_back(timeClient(*worker, clientOut, c, cartridge.image));
            floor.push_back(timeFloor(floorProgram, mount, floorOut, c, cartridge.image));
        } else {
            floor.push_back(timeFloor(floorProgram, mount, floorOut, c, cartridge.image));
            client.push_back(timeClient(*worker, clientOut, c, cartridge.image));
        }
        std::printf("# %s full speed, round %d: client %.2f ms, floor %.2f ms\n", c.label, round + 1,
                    client.back() * 1e3, floor.back() * 1e3);
    }
    const double ratio = median(client) / median(floor);
    printRow({std::string("1. Dump overhead, ") + c.label + ", full speed",
              formatNumber(median(client) * 1e3, 1) + " ms",
              formatNumber(median(floor) * 1e3, 1) + " ms (floor)", formatNumber(ratio, 3), "<= 1.05",
              verdict(ratio <= 1.05)});
}

void paced(const DumpCase &c, int runs, double rate, const QString &folder)
{
    EmulatedDumper cartridge;
    std::string why;
    if (!startCartridge(cartridge, c, static_cast<int64_t>(rate), &why))
        fail("cannot mount the paced emulated dumper: " + why);
    const auto worker = makeWorker(c.megaDrive);
    const std::string floorProgram = ownFolder() + "/harix-bench-floor";
    const std::string &mount = cartridge.emulator.mountPoint();
    const QString out = outputFolder(cartridge, folder);
    const QString clientOut = out + "/client-paced.rom";
    const QString floorOut = out + "/floor-paced.rom";
    // The floor, paced the same way, shows what the device's own round trips
    // (command writes, opens) add on top of its byte rate.
    std::vector<double> client, floor;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            client.push_back(timeClient(*worker, clientOut, c, cartridge.image));
            floor.push_back(timeFloor(floorProgram, mount, floorOut, c, cartridge.image));
        } else {
            floor.push_back(timeFloor(floorProgram, mount, floorOut, c, cartridge.image));
            client.push_back(timeClient(*worker, clientOut, c, cartridge.image));
        }
        std::printf("# %s at %.0f B/s, run %d: client %.3f s, floor %.3f s\n", c.label, rate, run + 1,
                    client.back(), floor.back());
    }
    const double deviceTime = c.deviceBytes() / rate;
    const double ratio = median(client) / deviceTime;
    const double floorRatio = median(floor) / deviceTime;
    // Through the 315-5779, its paging commands included, within 1% of the
    // bytes' time; the Master System's command before every bank costs the
    // floor as much, so it is held within 1% of the floor's own time.
    const double goal = c.megaDrive ? 1.01 : 1.01 * floorRatio;
    const std::string goalText = c.megaDrive ? "<= 1.01" : "<= " + formatNumber(goal, 3) + " (floor x 1.01)";
    printRow({std::string("2. Dump at device speed, ") + c.label, formatNumber(median(client), 3) + " s",
              formatNumber(deviceTime, 3) + " s (bytes / rate)", formatNumber(ratio, 3), goalText,
              verdict(ratio <= goal)});
    printRow({std::string("2. (reference) floor at device speed, ") + c.label,
              formatNumber(median(floor), 3) + " s", formatNumber(deviceTime, 3) + " s (bytes / rate)",
              formatNumber(floorRatio, 3), "-", "-"});
}

// A 256 KiB Codemasters cartridge and a Sega-mapped one, each paced, by the
// client's worker alone (the floor pages through the Sega mapper only).
void mapperPair(int runs, double rate)
{
    const DumpCase c{"SMS 256 KiB", "sms", false, kMapperPairSize};
    EmulatedDumper sega;
    EmulatedDumper codemasters;
    std::string why;
    if (!startCartridge(sega, c, static_cast<int64_t>(rate), &why) ||
        !startCartridge(codemasters, c, static_cast<int64_t>(rate), &why, true))
        fail("cannot mount the paced emulated dumpers: " + why);
    const auto worker = makeWorker(false);
    std::vector<double> segaTimes, codemastersTimes;
    for (int run = 0; run < runs; ++run) {
        for (EmulatedDumper *cartridge : run % 2 == 0 ? std::vector<EmulatedDumper *>{&sega, &codemasters}
                                                      : std::vector<EmulatedDumper *>{&codemasters, &sega}) {
            CurrentDevice.driveLetter.clear();
            setFixedDrive(cartridge->emulator.mountPoint());
            const double seconds = timeClient(*worker, cartridge->dir.path() + "/client-pair.rom", c, cartridge->image);
            (cartridge == &sega ? segaTimes : codemastersTimes).push_back(seconds);
        }
        std::printf("# SMS 256 KiB at %.0f B/s, run %d: Sega %.3f s, Codemasters %.3f s\n", rate, run + 1,
                    segaTimes.back(), codemastersTimes.back());
    }
    const double ratio = median(codemastersTimes) / median(segaTimes);
    printRow({"2. Dump at device speed, SMS 256 KiB Codemasters", formatNumber(median(codemastersTimes), 3) + " s",
              formatNumber(median(segaTimes), 3) + " s (Sega-mapped)", formatNumber(ratio, 3), "-", "-"});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dump overhead and dump at device speed."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Alternating full-speed rounds (default 9)."),
                                          QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption pacedOption(QStringLiteral("paced-runs"),
                                         QStringLiteral("Runs at the paced rate (default 3; 0 skips them)."),
                                         QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption rateOption(QStringLiteral("rate"),
                                        QStringLiteral("Paced rate in bytes per second (default 1000000)."),
                                        QStringLiteral("BYTES"), QStringLiteral("1000000"));
    const QCommandLineOption outOption(
        QStringLiteral("out-dir"),
        QStringLiteral("Folder for the dumped files (default: the emulated dumper's temporary one)."),
        QStringLiteral("DIR"));
    parser.addOptions({roundsOption, pacedOption, rateOption, outOption});
    parser.process(app);

    // Only a folder given on the command line needs one of its own; without
    // it the files go beside each emulated dumper's image.
    std::unique_ptr<QTemporaryDir> work;
    if (parser.isSet(outOption)) {
        work = std::make_unique<QTemporaryDir>(parser.value(outOption) + QStringLiteral("/bench-XXXXXX"));
        if (!work->isValid())
            fail("cannot make a working folder");
    }
    const QString folder = work ? work->path() : QString();
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int pacedRuns = std::max(0, parser.value(pacedOption).toInt());
    const double rate = parser.value(rateOption).toDouble();
    if (rate <= 0)
        fail("the rate must be positive");

    for (const DumpCase &c : kCases)
        fullSpeed(c, rounds, folder);
    if (pacedRuns > 0) {
        for (const DumpCase &c : kCases)
            paced(c, pacedRuns, rate, folder);
        mapperPair(pacedRuns, rate);
    }
    return 0;
}
