#include "EmulatedDumper.h"

#include <QFile>

#include <zlib.h>

#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

EmulatedDumper::~EmulatedDumper()
{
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
    if (!emulator.start(options, error))
        return false;
    CurrentDevice.driveLetter.clear();
    setFixedDrive(emulator.mountPoint());
    return true;
}

QByteArray EmulatedDumper::imageBytes(size_t length) const
{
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

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString crcHex(const QByteArray &bytes)
{
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size()));
    return QStringLiteral("%1").arg(static_cast<qulonglong>(crc), 8, 16, QLatin1Char('0'));
}

QString crcLine(const QByteArray &bytes)
{
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size()));
    return QStringLiteral("File CRC: 0x") + QString::number(static_cast<qulonglong>(crc), 16);
}
