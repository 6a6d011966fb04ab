// Figure 6: Read SRAM and Write SRAM, through the client's own session.
//
// Each run is a DumpSession request as the front ends make it (a file
// given, replacing; the Mega Drive's size from its header, the Master
// System's from the user), timed from start() to the session's result.
//
// Read: the emulated dumper paced at a USB-like rate, held against the time
// the device needs to move the bytes of the two reads that the client
// compares; the save RAM travels on one byte lane, so each read moves twice
// the RAM's bytes. Every saved file must hold the cartridge's save.
// Write: one synced command sector per byte bounds it, so the figure is
// command sectors per second, held against the same sectors written by the
// simplest loop (open, write, fdatasync, close per sector, as
// harix-bench-floor sends its commands), at full speed, in alternating runs;
// the ratio is the median of the runs' side-by-side ratios. After every run
// the emulated cartridge's RAM must hold what was written. The commentary
// also holds the client's own command write (sendCommandSectors) against
// the floor's, sector for sector in alternating blocks, without the session.
//
//   harix-bench-save-ram [--read-runs N] [--write-runs N] [--rate BYTES]
//                        [--only TEXT] [--skip read|write]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "BenchHome.h"
#include "BenchRow.h"
#include "BenchStats.h"
#include "SessionBench.h"
#include "consoles/Consoles.h"
#include "core/ConsoleProfile.h"
#include "core/DumpSession.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

namespace {

using Console = EmulatorOptions::Console;
using Operation = DumpSession::Operation;

struct SaveCase {
    const char *label;
    Console console;
    int romSize;
    int ramBytes;
    // Bytes of the bus that one read of the RAM moves: the RAM sits on one
    // byte lane (the Mega Drive's odd bytes, the Master System's only lane).
    double laneBytes() const { return 2.0 * ramBytes; }
    bool megaDrive() const { return console == Console::MegaDrive; }
};

const SaveCase kCases[] = {
    {"MD 8 KiB odd bytes", Console::MegaDrive, 1024 * 1024, 8 * 1024},
    // Above 2 MiB of ROM the RAM shares its addresses: mapped in and out.
    {"MD 32 KiB odd bytes", Console::MegaDrive, 4 * 1024 * 1024, 32 * 1024},
    {"SMS 8 KiB", Console::MasterSystem, 256 * 1024, 8 * 1024},
    {"SMS 32 KiB", Console::MasterSystem, 256 * 1024, 32 * 1024},
};

// A save of `bytes` bytes, different for each `seed`.
QByteArray savePattern(int bytes, int seed)
{
    QByteArray save(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        save[i] = char((i * (7 + 2 * seed) + 3 + seed) ^ (i >> 8));
    return save;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mounts the case's cartridge with its save RAM, which starts as `save`.
void startCartridge(EmulatedDumper &dumper, const SaveCase &c, int64_t bytesPerSecond, const QByteArray &save)
{
    std::vector<uint8_t> image = c.megaDrive() ? makeMegaDriveImage(size_t(c.romSize), 7)
                                               : makeMasterSystemImage(size_t(c.romSize), 11);
    // Odd-byte RAM from 0x200001, as the header's "RA" field declares it.
    if (c.megaDrive() && !setMegaDriveRamField(image, 0xF8, 0x200001, 0x200001 + 2 * uint32_t(c.ramBytes) - 2))
        fail("cannot declare the save RAM in the header");
    const QString sramFile = dumper.path(QStringLiteral("sram.bin"));
    if (!writeFile(sramFile, save))
        fail("cannot write the save RAM's file");
    EmulatorOptions options = emulatorOptions(c.console);
    options.bytesPerSecond = bytesPerSecond;
    options.sramBytes = c.ramBytes;
    options.sramPath = sramFile.toStdString();
    mountCartridge(dumper, image, options);
}

// The request as the window and harix-dump make it: a file chosen (the
// save dialog has asked before replacing), the Mega Drive's RAM size from
// its header, the Master System's from the user.
DumpSession::Request saveRequest(const SaveCase &c, Operation operation, const QString &file)
{
    DumpSession::Request request;
    request.operation = operation;
    request.console = &profileOf(c.megaDrive() ? "md" : "sms");
    request.file = file;
    request.replace = true;
    request.ramSize = c.megaDrive() ? 0 : c.ramBytes;
    return request;
}

// Where a Write SRAM run spends its time, from the session's progress: up to
// the first byte's progress (the size, the two reads, the backup saved),
// the bytes written, and the rest (the read back, the ROM mapped back).
struct WritePhases {
    double firstByte = 0;
    double lastByte = 0;
};

// Runs `request` timed; a Write SRAM's phases from the session's progress.
double timeSaveSession(DumpSession &session, const DumpSession::Request &request, const std::string &what,
                       WritePhases *phases = nullptr)
{
    const auto steps = [phases](int done, int total, double seconds) {
        if (!phases || total <= 1)
            return;
        if (done > 0 && phases->firstByte == 0)
            phases->firstByte = seconds;
        if (done == total)
            phases->lastByte = seconds;
    };
    return timeSession(session, request, what, steps).seconds;
}

// The floor of a write: each sector opened, written, synced and closed on
// its own, as harix-bench-floor sends its commands; nothing else.
double timeCommandFloor(const std::string &commandFile, const std::vector<std::vector<uint8_t>> &sectors)
{
    const double started = monotonicSeconds();
    for (const std::vector<uint8_t> &sector : sectors) {
        const int fd = ::open(commandFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            fail(std::string("cannot open the command file: ") + std::strerror(errno));
        const bool sent = ::write(fd, sector.data(), sector.size()) == ssize_t(sector.size()) && ::fdatasync(fd) == 0;
        if (::close(fd) != 0 || !sent)
            fail(std::string("a command write failed: ") + std::strerror(errno));
    }
    return monotonicSeconds() - started;
}

// The client's own command write (sendCommandSectors, with its checks)
// against the floor's, sector by sector without the rest of the session,
// for the commentary: in alternating blocks of 256 sectors, so that other
// work on the machine falls on both alike. Returns the floor's and the
// client's total seconds.
std::pair<double, double> timeCommandsSideBySide(const std::string &commandFile,
                                                 const std::vector<std::vector<uint8_t>> &sectors)
{
    constexpr size_t kBlock = 256;
    double floorSeconds = 0, clientSeconds = 0;
    for (size_t from = 0; from < sectors.size(); from += kBlock) {
        const std::vector<std::vector<uint8_t>> block(sectors.begin() + long(from),
                                                       sectors.begin() + long(std::min(from + kBlock, sectors.size())));
        auto clientBlock = [&] {
            const double started = monotonicSeconds();
            for (std::vector<uint8_t> sector : block) {
                if (sendCommandSectors(sector.data(), uint32_t(sector.size())) != int(sector.size()))
                    fail("the client's command write failed");
            }
            clientSeconds += monotonicSeconds() - started;
        };
        if ((from / kBlock) % 2 == 0) {
            clientBlock();
            floorSeconds += timeCommandFloor(commandFile, block);
        } else {
            floorSeconds += timeCommandFloor(commandFile, block);
            clientBlock();
        }
    }
    return {floorSeconds, clientSeconds};
}

void removeBackups()
{
    QDir saves(DumpSession::savesFolder());
    for (const QString &name : saves.entryList({QStringLiteral("*.srm")}, QDir::Files))
        saves.remove(name);
}

void readSave(const SaveCase &c, int runs, double rate)
{
    const QByteArray save = savePattern(c.ramBytes, 1);
    EmulatedDumper dumper;
    startCartridge(dumper, c, int64_t(rate), save);
    DumpSession session;
    const QString file = dumper.path(QStringLiteral("game.srm"));
    const DumpSession::Request request = saveRequest(c, Operation::ReadSave, file);
    const std::string what = std::string("read of ") + c.label;

    // One run first: the dynamic loader, the worker's thread, the FUSE connection.
    const size_t readsBefore = dumper.emulator.dumpReads().size();
    timeSaveSession(session, request, what);
    std::vector<RecordedDumpRead> reads = dumper.emulator.dumpReads();
    std::string readList;
    double readBytes = 0;
    for (size_t i = readsBefore; i < reads.size(); ++i) {
        readList += (readList.empty() ? "" : " + ") + std::to_string(reads[i].length);
        readBytes += double(reads[i].length);
    }
    std::printf("# %s: a read asks the device for %s bytes (%.1f ms at the rate)\n", c.label, readList.c_str(),
                readBytes / rate * 1e3);
    const double allReads = readBytes / rate;

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(file);
        times.push_back(timeSaveSession(session, request, what));
        if (readFile(file) != save)
            fail(std::string("the ") + c.label + " read did not save the cartridge's save RAM");
        std::printf("# %s read at %.0f B/s, run %d: %.1f ms\n", c.label, rate, run + 1, times.back() * 1e3);
    }
    // The two reads the client compares; the other reads of the session
    // (a header, or the window with the ROM in it) are the client's own.
    const double deviceTime = 2 * c.laneBytes() / rate;
    const double ratio = median(times) / deviceTime;
    // What the file costs on this disk: the target checked before the
    // reads, then the save made safely (temporary file, sync, rename).
    std::vector<double> saving;
    const std::string target = file.toStdString();
    for (int run = 0; run < runs; ++run) {
        const double started = monotonicSeconds();
        std::string why;
        if (!checkSaveTarget(target, Existing::Replace, &why) ||
            !saveFileSafely(target, reinterpret_cast<const uint8_t *>(save.constData()), size_t(save.size()), &why))
            fail("cannot save beside the emulated dumper: " + why);
        saving.push_back(monotonicSeconds() - started);
    }
    std::printf("# %s read: %.1f to %.1f ms; %.2f of the time of every byte the session reads; "
                "checking and saving the file alone %.1f ms\n",
                c.label, smallest(times) * 1e3, largest(times) * 1e3, median(times) / allReads,
                median(saving) * 1e3);
    printRow({std::string("6. Read SRAM at device speed, ") + c.label, formatNumber(median(times) * 1e3, 1) + " ms",
              formatNumber(deviceTime * 1e3, 1) + " ms (2 reads / rate)", formatNumber(ratio, 2), "<= 1.10",
              verdict(ratio <= 1.10)});
}

void writeSave(const SaveCase &c, int runs)
{
    // The cartridge starts with one save; the runs put two others on it in turn.
    const QByteArray earlier = savePattern(c.ramBytes, 1);
    const QByteArray saves[2] = {savePattern(c.ramBytes, 2), savePattern(c.ramBytes, 3)};
    EmulatedDumper dumper;
    startCartridge(dumper, c, 0, earlier);
    DumpSession session;
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = dumper.path(QStringLiteral("save%1.srm").arg(i));
        if (!writeFile(files[i], saves[i]))
            fail("cannot write the save to put on the cartridge");
    }
    const std::string what = std::string("write of ") + c.label;
    const std::string commandFile = dumper.emulator.mountPoint() + "/CMD.CMD";

    // One run first, which also gives the sectors the floor sends: every
    // sector the session sent, in its order (the mapping ones too).
    const size_t commandsBefore = dumper.emulator.commands().size();
    timeSaveSession(session, saveRequest(c, Operation::WriteSave, files[0]), what);
    removeBackups();
    std::vector<std::vector<uint8_t>> sectors;
    {
        const std::vector<RecordedCommand> commands = dumper.emulator.commands();
        for (size_t i = commandsBefore; i < commands.size(); ++i) {
            if (commands[i].status != "ok")
                fail("the dumper did not take one of the client's commands: " + commands[i].status);
            sectors.push_back(commands[i].sector);
        }
    }
    const double count = double(sectors.size());
    std::printf("# %s: a write sends %zu command sectors for %d bytes\n", c.label, sectors.size(), c.ramBytes);

    // The session has left the client's drive on the dumper.
    if (CurrentDevice.driveLetter != dumper.emulator.mountPoint())
        fail("the client's drive is not the emulated dumper after a session");

    std::vector<double> client, floor;
    for (int run = 0; run < runs; ++run) {
        // The floor puts saves[0] back (the sectors of the first run), so
        // every client run writes another save over the one there.
        const int which = 1 - run % 2;
        WritePhases phases;
        auto clientRun = [&] {
            client.push_back(
                timeSaveSession(session, saveRequest(c, Operation::WriteSave, files[which]), what, &phases));
            removeBackups();
            if (dumper.saveRam() != saves[which])
                fail(std::string("the ") + c.label + " write did not put the save on the cartridge");
        };
        auto floorRun = [&] {
            floor.push_back(timeCommandFloor(commandFile, sectors));
            if (dumper.saveRam() != saves[0])
                fail(std::string("the floor's ") + c.label + " commands did not reach the save RAM");
        };
        if (run % 2 == 0) {
            clientRun();
            floorRun();
        } else {
            floorRun();
            clientRun();
        }
        std::printf("# %s write, run %d: client %.0f ms (before the first byte %.0f ms, the bytes %.0f ms, "
                    "after them %.0f ms), floor %.0f ms\n",
                    c.label, run + 1, client.back() * 1e3, phases.firstByte * 1e3,
                    (phases.lastByte - phases.firstByte) * 1e3, (client.back() - phases.lastByte) * 1e3,
                    floor.back() * 1e3);
    }
    // Both write the first run's sectors: saves[0] stays on the cartridge.
    const std::pair<double, double> sideBySide = timeCommandsSideBySide(commandFile, sectors);
    if (dumper.saveRam() != saves[0])
        fail(std::string("the client's own command writes of ") + c.label + " did not reach the save RAM");
    std::printf("# %s write: the same sectors in alternating blocks, floor %.0f ms, the client's command write "
                "(sendCommandSectors) %.0f ms: %.1f us more a sector, %.3f of the floor's rate\n",
                c.label, sideBySide.first * 1e3, sideBySide.second * 1e3,
                (sideBySide.second - sideBySide.first) / count * 1e6, sideBySide.first / sideBySide.second);
    // Other work on the machine moves both sides of a run alike more than
    // it moves the runs' medians alike: the ratio is the median of the
    // runs' side-by-side ratios.
    std::vector<double> ratios;
    for (size_t i = 0; i < client.size(); ++i)
        ratios.push_back(floor[i] / client[i]);
    std::printf("# %s write: client %.0f to %.0f ms, floor %.0f to %.0f ms, ratio of the rates by run %.3f to %.3f, "
                "of the best runs %.3f\n",
                c.label, smallest(client) * 1e3, largest(client) * 1e3, smallest(floor) * 1e3, largest(floor) * 1e3,
                smallest(ratios), largest(ratios), smallest(floor) / smallest(client));
    printRow({std::string("6. Write SRAM, ") + c.label, formatNumber(count / median(client), 0) + " cmd/s",
              formatNumber(count / median(floor), 0) + " cmd/s (floor)", formatNumber(median(ratios), 3), ">= 0.95",
              verdict(median(ratios) >= 0.95)});
}

// A serial EEPROM's save: the I2C master sends a command sector per group
// of clock edges and reads the window once per bit, so the floor is the
// same command sectors (each opened, written, synced and closed) and the
// same window reads (each an unbuffered read of a file opened for it), in
// the simplest loops, at full speed.
struct EepromCase {
    const char *label;
    const char *wiring;   // the emulated cartridge's
    SaveType type;
    int bytes;
};

const EepromCase kEepromCases[] = {
    {"MD EEPROM 128 B, Sega wiring", "sega", SaveType::EepromSega, 128},
    {"MD EEPROM 8 KiB, Acclaim wiring", "acclaim", SaveType::EepromAcclaim, 8192},
};

double timeReadFloor(const std::string &windowFile, const std::vector<RecordedDumpRead> &reads)
{
    AlignedBuffer buffer(64 * 1024);
    const double started = monotonicSeconds();
    for (const RecordedDumpRead &read : reads) {
        const int fd = ::open(windowFile.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (fd < 0 || read.length > buffer.size())
            fail(std::string("cannot read the window: ") + std::strerror(errno));
        const ssize_t got = ::pread(fd, buffer.data(), size_t(read.length), off_t(read.offset));
        ::close(fd);
        if (got != ssize_t(read.length))
            fail("a read of the window failed");
    }
    return monotonicSeconds() - started;
}

void eepromSave(const EepromCase &c, Operation operation, int runs)
{
    const QByteArray earlier = savePattern(c.bytes, 1);
    EmulatedDumper dumper;
    std::vector<uint8_t> image = makeMegaDriveImage(512 * 1024, 7);
    const QString chipFile = dumper.path(QStringLiteral("eeprom.bin"));
    if (!writeFile(chipFile, earlier))
        fail("cannot write the EEPROM's file");
    EmulatorOptions options = emulatorOptions(Console::MegaDrive);
    options.eeprom = c.wiring;
    options.eepromBytes = c.bytes;
    options.sramPath = chipFile.toStdString();
    mountCartridge(dumper, image, options);
    const bool write = operation == Operation::WriteSave;
    const QString file = dumper.path(QStringLiteral("game.srm"));
    if (write && !writeFile(file, savePattern(c.bytes, 2)))
        fail("cannot write the save to put on the cartridge");
    DumpSession::Request request;
    request.operation = operation;
    request.console = &profileOf("md");
    request.file = file;
    request.replace = true;
    request.saveType = c.type;
    request.ramSize = c.bytes;
    const std::string what = std::string(write ? "write of " : "read of ") + c.label;
    DumpSession session;

    // One run first, which also gives what the floor does.
    const size_t commandsBefore = dumper.emulator.commands().size();
    const size_t readsBefore = dumper.emulator.dumpReads().size();
    timeSaveSession(session, request, what);
    removeBackups();
    std::vector<std::vector<uint8_t>> sectors;
    const std::vector<RecordedCommand> commands = dumper.emulator.commands();
    for (size_t i = commandsBefore; i < commands.size(); ++i)
        sectors.push_back(commands[i].sector);
    const std::vector<RecordedDumpRead> allReads = dumper.emulator.dumpReads();
    const std::vector<RecordedDumpRead> reads(allReads.begin() + long(readsBefore), allReads.end());
    std::printf("# %s %s: %zu command sectors, %zu window reads\n", c.label, write ? "write" : "read",
                sectors.size(), reads.size());
    const std::string mount = dumper.emulator.mountPoint();

    std::vector<double> ratios, client, floor;
    for (int run = 0; run < runs; ++run) {
        client.push_back(timeSaveSession(session, request, what));
        removeBackups();
        const QByteArray expected = write ? savePattern(c.bytes, 2) : earlier;
        if ((write ? dumper.saveRam() : readFile(file)) != expected)
            fail(std::string("the ") + what + " did not give the EEPROM's save");
        floor.push_back(timeCommandFloor(mount + "/CMD.CMD", sectors) + timeReadFloor(mount + "/DUMP.ROM", reads));
        ratios.push_back(client.back() / floor.back());
        std::printf("# %s, run %d: client %.0f ms, floor %.0f ms\n", what.c_str(), run + 1, client.back() * 1e3,
                    floor.back() * 1e3);
    }
    printRow({std::string(write ? "6. Write SRAM, " : "6. Read SRAM, ") + c.label,
              formatNumber(median(client) * 1e3, 0) + " ms",
              formatNumber(median(floor) * 1e3, 0) + " ms (same commands and reads)", formatNumber(median(ratios), 2),
              "-", "-"});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Read SRAM at device speed and Write SRAM against the floor."));
    parser.addHelpOption();
    const QCommandLineOption readRunsOption(
        QStringLiteral("read-runs"), QStringLiteral("Paced reads of each size, after one to warm up (default 5)."),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption writeRunsOption(
        QStringLiteral("write-runs"),
        QStringLiteral("Alternating writes of each size, client and floor, after one to warm up (default 5)."),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption rateOption = pacedRateOption();
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only the cases whose label holds TEXT (\"SMS\", \"32 KiB\")."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption skipOption(QStringLiteral("skip"),
                                        QStringLiteral("Skip the reads or the writes."),
                                        QStringLiteral("read|write"));
    parser.addOptions({readRunsOption, writeRunsOption, rateOption, onlyOption, skipOption});
    parser.process(app);
    const int readRuns = std::max(1, parser.value(readRunsOption).toInt());
    const int writeRuns = std::max(1, parser.value(writeRunsOption).toInt());

    // Write SRAM keeps the cartridge's earlier save in the user's data folder.
    const std::unique_ptr<QTemporaryDir> home = useOwnUserFolders("harix-bench-save-ram");
    if (!home)
        return 1;

    const QString only = parser.value(onlyOption);
    const QString skip = parser.value(skipOption);
    const auto chosen = [&](const SaveCase &c) { return QString::fromLatin1(c.label).contains(only); };

    registerConsoles();
    try {
        const double rate = pacedRate(parser, rateOption);
        for (const SaveCase &c : kCases) {
            if (skip != QLatin1String("read") && chosen(c))
                readSave(c, readRuns, rate);
        }
        for (const SaveCase &c : kCases) {
            if (skip != QLatin1String("write") && chosen(c))
                writeSave(c, writeRuns);
        }
        for (const EepromCase &c : kEepromCases) {
            if (!QString::fromLatin1(c.label).contains(only))
                continue;
            if (skip != QLatin1String("read"))
                eepromSave(c, Operation::ReadSave, readRuns);
            if (skip != QLatin1String("write"))
                eepromSave(c, Operation::WriteSave, writeRuns);
        }
    } catch (const Failure &failure) {
        std::fprintf(stderr, "harix-bench-save-ram: %s\n", failure.what());
        return 1;
    }
    return 0;
}
