// The device files: paths, unbuffered reads, the byte-lane view, whole-file writes.
#include "device/DeviceLink.h"

#include "device/AlignedBuffer.h"
#include "device/platform/Platform.h"

#include <climits>
#include <cstring>

DeviceRecord &CurrentDevice = *new DeviceRecord;

const char *const kDriverFileName = "H-DRIVER.DMP";
const char *const kDumpFileName = "DUMP.ROM";
const char *const kCommandFileName = "CMD.CMD";

std::string deviceFilePath(const std::string &drive, const char *fileName)
{
    // No drive gives no path, so every access fails instead of reaching a
    // file of the same name in the root of the system.
    if (drive.empty())
        return {};
    std::string path = drive;
    // A root such as "E:\" already ends in a separator, a mount point does not and gets one.
    // back() needs a non-empty string, which the return above ensures.
    if (!platform::isPathSeparator(path.back()))
        path += platform::kPathSeparator;
    return path + fileName;
}

namespace {

bool isPageAligned(const uint8_t *p)
{
    return reinterpret_cast<uintptr_t>(p) % AlignedBuffer::kAlignment == 0;
}

int readLong(const char *path, uint8_t *destination, uint32_t length, uint32_t offset)
{
    // The count goes back as an int, so a longer read could not be reported.
    if (length > static_cast<uint32_t>(INT_MAX))
        return 0;
    if (isPageAligned(destination)) {
        const long long got = platform::readUnbuffered(path, destination, length, offset);
        return got < 0 ? 0 : static_cast<int>(got);
    }
    // Both systems refuse unbuffered reads into unaligned memory.
    AlignedBuffer staging(length);
    if (!staging.valid())
        return 0;
    const long long got = platform::readUnbuffered(path, staging.data(), length, offset);
    if (got < 0)
        return 0;
    // Only the bytes that arrived are copied; after a short read the rest of the destination keeps
    // what it held.
    std::memcpy(destination, staging.data(), static_cast<size_t>(got));
    return static_cast<int>(got);
}

// A short read still moves a whole aligned block; the requested bytes always
// lie inside it, also when they cross a 1024-byte boundary.
int readShort(const char *path, uint8_t *destination, uint32_t length, uint32_t offset)
{
    AlignedBuffer block(kBounceSize);
    if (!block.valid())
        return 0;
    // Offset 1500 with length 1000 gives inBlock 476: the block is read from 1024 and bytes 476 to
    // 1475 are copied. readAligned sends only lengths below 1024 here, so the copy ends at 1023 +
    // 1023 = 2046 at the latest, inside the 2048-byte block.
    const uint32_t inBlock = offset % kAlignUnit;
    if (platform::readUnbuffered(path, block.data(), kBounceSize, offset - inBlock) < 0)
        return 0;
    std::memcpy(destination, block.data() + inBlock, length);
    return static_cast<int>(length);
}

int readDeviceFile(const char *fileName, uint32_t offset, uint8_t *destination, uint32_t length)
{
    // The drive is looked up at each call. With none remembered the path is empty, and readAligned
    // answers 0 without touching a file.
    const std::string path = deviceFilePath(CurrentDevice.driveLetter, fileName);
    return readAligned(path.c_str(), destination, length, offset);
}

} // namespace

int readAligned(const char *path, uint8_t *destination, uint32_t length, uint32_t offset)
{
    if (!destination || !path || !*path || length == 0)
        return 0;
    if (length >= kAlignUnit)
        return readLong(path, destination, length, offset);
    return readShort(path, destination, length, offset);
}

int readDriverFile(uint32_t offset, uint8_t *destination, uint32_t length)
{
    return readDeviceFile(kDriverFileName, offset, destination, length);
}

int readDumpFile(uint32_t offset, uint8_t *destination, uint32_t length)
{
    return readDeviceFile(kDumpFileName, offset, destination, length);
}

int readByteLane(uint32_t address, uint8_t *destination, uint32_t length)
{
    if (!destination || length == 0)
        return 0;
    // Both lanes travel: the read is twice as long as the bytes it yields.
    if (length > static_cast<uint32_t>(INT_MAX) / 2 || address > UINT32_MAX / 2) {
        // Doubling would overflow here: address 0x80000000 would wrap to offset 0 and read the
        // wrong bytes. The destination is cleared so that a caller finds zeros and not stale data.
        std::memset(destination, 0, length);
        return 0;
    }
    const uint32_t laneLength = 2 * length;
    // The zero-filling constructor matters: the loop below copies from the block even after a
    // failed read, and what never arrived must come out as zero.
    AlignedBuffer block(laneLength);
    if (!block.valid()) {
        std::memset(destination, 0, length);
        return 0;
    }
    // Address 0x100 with length 4 reads 8 bytes from 0x200 and keeps those at 0x201, 0x203, 0x205
    // and 0x207.
    const int got = readDumpFile(2 * address, block.data(), laneLength);
    const uint8_t *lanes = block.data();
    for (uint32_t i = 0; i < length; ++i)
        destination[i] = lanes[2 * i + 1];
    // All or nothing: after a short read the destination holds the bytes that came, but the result
    // is 0.
    return got == static_cast<int>(laneLength) ? static_cast<int>(length) : 0;
}

int writeWholeFile(const char *path, const uint8_t *data, uint32_t length)
{
    // Null data is accepted with length 0, which leaves an empty file.
    if (!path || !*path || (!data && length > 0) || length > static_cast<uint32_t>(INT_MAX))
        return 0;
    const long long written = platform::writeFileSynced(path, data, length, true);
    return written < 0 ? 0 : static_cast<int>(written);
}

bool checkSaveTarget(const std::string &utf8Path, Existing existing, std::string *error)
{
    if (utf8Path.empty()) {
        if (error)
            *error = "no file name given";
        return false;
    }
    return platform::checkSaveTarget(utf8Path, existing == Existing::Replace, error);
}

bool checkReplaceable(const std::string &utf8Path, std::string *error)
{
    // An empty text means no objection, so it serves as both the verdict and the reason.
    const std::string refusal = platform::refusalToReplace(utf8Path);
    if (!refusal.empty() && error)
        *error = refusal;
    return refusal.empty();
}

bool saveFileSafely(const std::string &utf8Path, const uint8_t *data, size_t length,
                    std::string *error, Existing existing)
{
    // Checked before the platform call, so a refused save touches no file.
    if (utf8Path.empty() || (!data && length > 0)) {
        if (error)
            *error = utf8Path.empty() ? "no file name given" : "no data to write";
        return false;
    }
    return platform::replaceFile(utf8Path, data, length, existing == Existing::Replace, error);
}
