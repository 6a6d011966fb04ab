/*
 * Puts a cartridge image behind the emulated dumper and points the client at it. start() writes
 * the image to a file, starts the emulator on that file, and only then makes the mount point the
 * client's fixed drive, so a failed start leaves that setting alone. The setting does not belong
 * to one object: a second instance replaces the first one's drive, and whichever is destroyed
 * clears it.
 */
#include "EmulatedDumper.h"

#include <QFile>


#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

EmulatedDumper::~EmulatedDumper()
{
    // This runs before the members are destroyed, so the client lets go of the drive before the
    // emulator and then the folder disappear.
    setFixedDrive(std::string());
}

bool EmulatedDumper::start(const std::vector<uint8_t> &cartridge, EmulatorOptions options, std::string *error)
{
    image = cartridge;
    options.imagePath = path(QStringLiteral("cartridge.bin")).toStdString();
    if (!writeImageFile(options.imagePath, image)) {
        *error = "cannot write the cartridge image";
        return false;
    }
    // A Mega Drive cartridge larger than the console's 4 MiB bus shows the
    // rest only through a mapper: it has the 315-5779 unless told otherwise.
    if (options.console == EmulatorOptions::Console::MegaDrive && options.mapper.empty() && image.size() > (4u << 20))
        options.mapper = "ssf2";
    if (!emulator.start(options, error))
        return false;
    CurrentDevice.driveLetter.clear();
    setFixedDrive(emulator.mountPoint());
    return true;
}

QByteArray EmulatedDumper::imageBytes(size_t length) const
{
    // Copies the first `length` bytes, which must not exceed the image's size.
    return QByteArray(reinterpret_cast<const char *>(image.data()), static_cast<int>(length));
}

QByteArray EmulatedDumper::saveRam() const
{
    const std::vector<uint8_t> bytes = emulator.sram();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

std::vector<uint8_t> testCartridge(EmulatorOptions::Console console, size_t size, uint32_t key)
{
    const bool md = console == EmulatorOptions::Console::MegaDrive;
    std::vector<uint8_t> image = md ? makeMegaDriveImage(size, 7) : makeMasterSystemImage(size, 11);
    // Key 0, the default, leaves the generated contents as they are.
    if (key)
        forceFirst8kCrc(image, key, md);
    return image;
}

EmulatorOptions emulatorOptions(EmulatorOptions::Console console, const std::string &label)
{
    EmulatorOptions o;
    o.console = console;
    o.label = label;
    o.identity = "HX-FW 2.10";
    return o;
}
