// A synthetic cartridge in the emulated dumper, mounted through FUSE in a
// temporary folder of its own, with the client's device link pointed at it.
// Every test and benchmark that needs a dumper starts one of these.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "emulator/EmulatorMount.h"

class EmulatedDumper {
public:
    QTemporaryDir dir;   // the image, and room for what a test saves
    EmulatorMount emulator;
    std::vector<uint8_t> image;

    EmulatedDumper() = default;
    // Points the client away again.
    ~EmulatedDumper();
    EmulatedDumper(const EmulatedDumper &) = delete;
    EmulatedDumper &operator=(const EmulatedDumper &) = delete;

    // Mounts `cartridge` (options.imagePath is set here) and makes it the
    // client's drive; a Mega Drive cartridge above 4 MiB has the 315-5779
    // unless options.mapper says otherwise. False, with the reason in
    // `error`, on failure.
    bool start(const std::vector<uint8_t> &cartridge, EmulatorOptions options, std::string *error);

    QString path(const QString &name) const { return dir.filePath(name); }
    QString mountPoint() const { return QString::fromStdString(emulator.mountPoint()); }
    QByteArray imageBytes(size_t length) const;
    // The cartridge's save RAM (options.sramBytes) as its file holds it now;
    // options.sramPath, when given, names that file and its contents at start.
    QByteArray saveRam() const;
};

// A synthetic cartridge of `size` bytes; with a key, the CRC-32 of its first
// 8 KiB is that key.
std::vector<uint8_t> testCartridge(EmulatorOptions::Console console, size_t size, uint32_t key = 0);
// The dumper's options for a console, with a label and the firmware
// "HX-FW 2.10".
EmulatorOptions emulatorOptions(EmulatorOptions::Console console, const std::string &label = "HARIX");

// Skips a QtTest function where FUSE cannot mount.
#define REQUIRE_FUSE()                                                                                 \
    do {                                                                                               \
        std::string why_;                                                                              \
        if (!EmulatorMount::fuseAvailable(&why_))                                                      \
            QSKIP(qPrintable(QStringLiteral("FUSE is not available here: ") + QString::fromStdString(why_))); \
    } while (0)
