// A synthetic cartridge in the emulated dumper, mounted through FUSE, with
// the client's device link pointed at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/EmulatorMount.h"

class EmulatedCartridge {
public:
    ~EmulatedCartridge();

    // Makes a synthetic image of `romSize` bytes in `folder`, mounts it
    // (paced to `bytesPerSecond`, 0 for full speed) and makes it the
    // client's drive. False, with the reason in `error`, on failure.
    bool start(bool megaDrive, size_t romSize, int64_t bytesPerSecond, const std::string &folder,
               std::string *error);

    const std::vector<uint8_t> &image() const { return image_; }
    const std::string &mountPoint() const { return emulator_.mountPoint(); }

private:
    EmulatorMount emulator_;
    std::vector<uint8_t> image_;
};
