// Finding the dumper's drive and reading its label and identity block.
#include "device/DeviceLink.h"

#include "device/DeviceLock.h"

#include "device/platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

DriveQueries platformQueries()
{
    DriveQueries queries;
    queries.listDrives = platform::listDrives;
    queries.isRemovable = platform::isRemovableDrive;
    queries.volumeLabel = platform::driveVolumeLabel;
    return queries;
}

// Where discovery looks. Operations and the status watch discover from
// threads of their own, so each takes a copy under the lock.
struct DiscoveryConfig {
    DriveQueries queries = platformQueries();
    std::string fixedDrive;
};
std::mutex configLock;
DiscoveryConfig activeConfig;

DiscoveryConfig currentConfig()
{
    const std::lock_guard<std::mutex> hold(configLock);
    return activeConfig;
}

void storeLabel(const std::string &label)
{
    const size_t n = std::min(label.size(), sizeof CurrentDevice.volumeLabel - 1);
    std::memcpy(CurrentDevice.volumeLabel, label.data(), n);
    std::memset(CurrentDevice.volumeLabel + n, 0, sizeof CurrentDevice.volumeLabel - n);
}

// The drive becomes current first: the identity read opens its file there.
int probe(const DriveQueries &queries, const std::string &drive, bool requireRemovable)
{
    CurrentDevice.driveLetter = drive;
    if (requireRemovable && !queries.isRemovable(drive))
        return 0;
    std::string label;
    if (queries.volumeLabel(drive, label))
        storeLabel(label);
    // Bytes 16 and up are never written, so the identity stays a text of at most 16 characters.
    if (readDriverFile(kIdentityOffset, reinterpret_cast<uint8_t *>(CurrentDevice.identity),
                       kIdentityLength) == 0)
        return 0;
    return 1;
}

int scan(const DriveQueries &queries)
{
    for (const std::string &drive : queries.listDrives()) {
        if (probe(queries, drive, true))
            return 1;
    }
    return 0;
}

// A drive counts as the dumper when its identity file is there; the block
// itself is read only under the drive's lock.
bool sight(const DriveQueries &queries, const std::string &drive, bool requireRemovable, DumperSighting &seen)
{
    if (requireRemovable && !queries.isRemovable(drive))
        return false;
    const std::string identityPath = deviceFilePath(drive, kDriverFileName);
    if (!platform::isRegularFile(identityPath.c_str()))
        return false;
    seen.drive = drive;
    std::string label;
    if (queries.volumeLabel(drive, label))
        seen.label = label.substr(0, label.find('\0'));
    const DeviceLock lock(drive);
    if (lock.state() == DeviceLock::State::Busy) {
        seen.state = DumperSighting::State::InUse;
        return true;
    }
    char identity[kIdentityLength] = {};
    if (readAligned(identityPath.c_str(), reinterpret_cast<uint8_t *>(identity), kIdentityLength,
                    kIdentityOffset) == 0)
        return false;
    seen.identity.assign(identity, std::find(identity, identity + kIdentityLength, '\0'));
    seen.state = DumperSighting::State::Found;
    return true;
}

} // namespace

int probeDrive(const std::string &drive) { return probe(currentConfig().queries, drive, true); }

int findDevice(const std::string &drive)
{
    const DiscoveryConfig config = currentConfig();
    int found;
    if (!config.fixedDrive.empty())
        found = probe(config.queries, config.fixedDrive, false);
    else if (!drive.empty())
        found = probe(config.queries, drive, true);
    else
        found = scan(config.queries);
    // Remembering a drive that failed would keep a dumper plugged in later
    // from ever being found: the next discovery scans again instead.
    if (!found)
        CurrentDevice.driveLetter.clear();
    return found;
}

DumperSighting lookForDumper()
{
    const DiscoveryConfig config = currentConfig();
    DumperSighting seen;
    if (!config.fixedDrive.empty())
        return sight(config.queries, config.fixedDrive, false, seen) ? seen : DumperSighting();
    for (const std::string &drive : config.queries.listDrives()) {
        if (sight(config.queries, drive, true, seen))
            return seen;
        seen = DumperSighting();
    }
    return seen;
}

void setFixedDrive(const std::string &folder)
{
    const std::lock_guard<std::mutex> hold(configLock);
    activeConfig.fixedDrive = folder;
}

std::string driveMountIdentity(const std::string &drive)
{
    return drive.empty() ? std::string() : platform::driveMountIdentity(drive);
}

void setDriveQueries(const DriveQueries &queries)
{
    const DriveQueries own = platformQueries();
    const std::lock_guard<std::mutex> hold(configLock);
    DriveQueries &active = activeConfig.queries;
    active.listDrives = queries.listDrives ? queries.listDrives : own.listDrives;
    active.isRemovable = queries.isRemovable ? queries.isRemovable : own.isRemovable;
    active.volumeLabel = queries.volumeLabel ? queries.volumeLabel : own.volumeLabel;
}

void resetDriveQueries()
{
    const std::lock_guard<std::mutex> hold(configLock);
    activeConfig.queries = platformQueries();
}
