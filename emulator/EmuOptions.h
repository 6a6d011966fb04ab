// Command line of harix-emu: the dumper's options, then the mount point.
#pragma once

#include <string>

#include "emulator/DumperModel.h"

struct EmuCommandLine {
    emu::DumperConfig config;   // all but the image, which is read from imagePath
    std::string imagePath;
    std::string label = "HARIX";
    std::string recordPath;     // empty: no record
    std::string mountPoint;
    bool help = false;
};

// Parses the options (getopt_long, so option order is free). False, with the
// reason in `error`, on an unknown option, a bad number or a missing argument.
bool parseEmuCommandLine(int argc, char **argv, EmuCommandLine &commandLine, std::string &error);

const char *emuUsage();

// Reads a whole cartridge image; false with the reason in `error`.
bool loadImageFile(const std::string &path, std::vector<uint8_t> &image, std::string &error);
