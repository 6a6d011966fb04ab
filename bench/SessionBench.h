// What the benchmarks that time the client's own session share: a failure
// that unwinds to main(), the paced-rate option, the emulated cartridge
// mounted, and one request timed from its start to the session's result.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmulatedDumper.h"
#include "core/DumpSession.h"

struct ConsoleProfile;

// Thrown to main(), so that every emulated dumper on the way is unmounted.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string &what);

// --rate BYTES: the paced rate of the emulated dumper's reads.
QCommandLineOption pacedRateOption();
// The rate given; one that is not positive fails.
double pacedRate(const QCommandLineParser &parser, const QCommandLineOption &option);

// The console's profile by its key; fails when this build lacks it.
const ConsoleProfile &profileOf(const char *key);

// Mounts `image` in `dumper`; fails without FUSE or when it cannot mount.
void mountCartridge(EmulatedDumper &dumper, const std::vector<uint8_t> &image, const EmulatorOptions &options);

struct SessionRun {
    double seconds = 0;
    DumpSession::Result result;
};

// Runs `request`, timed from start() to the session's result, and waits for
// its worker to return before the next run; a run that does not end Done
// fails with its log. `progress` sees the session's progress with the
// seconds since the start.
SessionRun timeSession(DumpSession &session, const DumpSession::Request &request, const std::string &what,
                       const std::function<void(int done, int total, double seconds)> &progress = {});
