// The exit codes of harix-dump: part of its interface, each with one meaning.
#pragma once

namespace exitcode {
constexpr int kDone = 0;
constexpr int kFailed = 1;          // read error, paging command not sent, device changed, cancelled
constexpr int kUsage = 2;           // unknown option, bad size, size unknown for auto
constexpr int kNoDumper = 3;        // no dumper found, or in use by another program
constexpr int kNotSaved = 4;        // the file could not be saved, or exists without --force
constexpr int kDoubtful = 5;        // the dump or the file is doubtful, or not verified with --require-verified (a dump is saved all the same)
constexpr int kInterrupted = 130;   // SIGINT (Ctrl-C)
constexpr int kTerminated = 143;    // SIGTERM
}   // namespace exitcode
