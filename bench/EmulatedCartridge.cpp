/*
 * Makes a synthetic cartridge image, saves it for the emulator to serve, mounts it and points the
 * client's drive at the mount.
 */
#include "EmulatedCartridge.h"

#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

// This body runs before the members are destroyed, so the client's drive is changed while
// emulator_ still exists.
EmulatedCartridge::~EmulatedCartridge() { setFixedDrive(std::string()); }

bool EmulatedCartridge::start(bool megaDrive, size_t romSize, int64_t bytesPerSecond,
                              const std::string &folder, std::string *error)
{
    image_ = megaDrive ? makeMegaDriveImage(romSize) : makeMasterSystemImage(romSize);
    EmulatorOptions options;
    options.console = megaDrive ? EmulatorOptions::Console::MegaDrive : EmulatorOptions::Console::MasterSystem;
    options.imagePath = folder + (megaDrive ? "/cartridge.md" : "/cartridge.sms");
    options.bytesPerSecond = bytesPerSecond;
    if (!writeImageFile(options.imagePath, image_)) {
        *error = "cannot write " + options.imagePath;
        return false;
    }
    if (!EmulatorMount::fuseAvailable(error) || !emulator_.start(options, error))
        return false;
    // Reached only once the mount has succeeded; a failed start returns before these two lines.
    CurrentDevice.driveLetter.clear();
    setFixedDrive(emulator_.mountPoint());
    return true;
}
