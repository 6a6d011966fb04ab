// Serves a DumperModel as a FUSE file system until interrupted.
#pragma once

#include <string>

#include "emulator/CommandRecord.h"
#include "emulator/DumperModel.h"

struct FuseMountOptions {
    std::string programName;
    std::string mountPoint;
    std::string label;   // shown as the mount's source (fsname)
};

// Mounts, runs single-threaded in the foreground until SIGINT, SIGTERM or
// SIGHUP, unmounts. Returns the process exit status.
int runFuseFrontEnd(emu::DumperModel &model, const FuseMountOptions &options);
