#include "emulator/DumperModel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace emu {

namespace {

// The cartridge's EEPROM, its bytes kept in the save file; none, with the
// reason in `error`, for a size no chip has or on a Master System.
CartridgeEeprom makeEeprom(const DumperConfig &config, std::string &error)
{
    if (config.eeprom == EepromWiring::None)
        return CartridgeEeprom();
    const EepromKind *kind = config.eepromBytes > 0 ? eepromKindOfSize(static_cast<size_t>(config.eepromBytes)) : nullptr;
    if (config.console != Console::MegaDrive)
        error = "a serial EEPROM is wired on Mega Drive cartridges only";
    else if (!kind)
        error = "no serial EEPROM holds " + std::to_string(config.eepromBytes) + " bytes";
    if (!error.empty())
        return CartridgeEeprom();
    SaveRam bytes(kind->bytes, config.sramPath);
    if (!bytes.error().empty())
        error = bytes.error();
    return CartridgeEeprom(config.eeprom, I2cEeprom(*kind, std::move(bytes), config.eepromWriteCycle));
}

}  // namespace

DumperModel::DumperModel(DumperConfig config)
    : config_(std::move(config)),
      window_(config_.console, config_.image, config_.openBusPastImage,
              SaveRam(config_.sramBytes > 0 ? static_cast<size_t>(config_.sramBytes) : 0,
                      config_.eeprom == EepromWiring::None ? config_.sramPath : std::string()),
              makeEeprom(config_, eepromError_), config_.mapper, config_.ramMappedAtPowerOn),
      driver_(config_.identity),
      faults_(config_.failReadsFromOffset, config_.failAfterReads),
      contacts_(config_.console, config_.contacts),
      throttle_(config_.bytesPerSecond)
{
    // The window keeps its own copy; the config's is not needed any more.
    config_.image.clear();
    config_.image.shrink_to_fit();
}

const std::string &DumperModel::saveRamError() const
{
    return eepromError_.empty() ? window_.saveRam().error() : eepromError_;
}

size_t DumperModel::readDriverFile(uint64_t offset, uint8_t *destination, size_t length) const
{
    return driver_.read(offset, destination, length);
}

DumpRead DumperModel::readDumpFile(uint64_t offset, uint8_t *destination, size_t length,
                                   Throttle::Clock::time_point now)
{
    DumpRead read;
    if (readObserver_)
        readObserver_(offset, length);
    if (offset >= window_.fileSize() || length == 0)
        return read;   // end of file
    const uint64_t count = std::min<uint64_t>(length, window_.fileSize() - offset);
    if (!faults_.admit(offset, count)) {
        read.result = -EIO;
        return read;
    }
    read.result = static_cast<long>(window_.read(offset, destination, static_cast<size_t>(count)));
    // Dirty contacts: flaky and stuck lines, on every cartridge byte delivered.
    contacts_.apply(window_, offset, destination, static_cast<size_t>(read.result));
    // A flaky contact: one byte of this read comes back wrong. On a Master
    // System window the byte is on the cartridge's lane (odd file offsets).
    if (++dumpReads_ == config_.flipOnRead && read.result > 1) {
        size_t at = static_cast<size_t>(read.result) / 2;
        if (window_.console() == Console::MasterSystem && (offset + at) % 2 == 0)
            ++at;
        destination[at] ^= 0xFF;
    }
    // Another cartridge for one read: every cartridge byte reads inverted.
    if (dumpReads_ == config_.scrambleOnRead) {
        const bool byteLane = window_.console() == Console::MasterSystem;
        for (size_t i = 0; i < static_cast<size_t>(std::max<long>(read.result, 0)); ++i) {
            if (!byteLane || (offset + i) % 2 == 1)
                destination[i] ^= 0xFF;
        }
    }
    read.delay = throttle_.delayFor(static_cast<uint64_t>(read.result), now);
    return read;
}

uint64_t DumperModel::openCommandFile(bool truncate)
{
    if (truncate)
        commandFile_.clear();
    const uint64_t handle = nextHandle_++;
    openCommandFiles_[handle] = OpenCommandFile{};
    return handle;
}

void DumperModel::releaseCommandFile(uint64_t handle)
{
    // Sectors left incomplete at close were never whole commands: dropped.
    openCommandFiles_.erase(handle);
}

int DumperModel::truncateCommandFile(uint64_t size)
{
    if (size > kMaxCommandFileSize)
        return -EFBIG;
    commandFile_.resize(static_cast<size_t>(size), 0);
    return 0;
}

long DumperModel::writeCommandFile(uint64_t handle, uint64_t offset, const uint8_t *data,
                                   size_t length)
{
    if (config_.failCommandWrites) {
        // The write fails, but the record still shows what was sent.
        for (size_t i = 0; i < length; ++i) {
            if ((offset + i) % kCommandSectorSize == 0 && length - i >= kCommandSectorSize)
                reportSector(SectorStatus::FailedWrite, data + i);
        }
        return -EIO;
    }
    if (offset > kMaxCommandFileSize || length > kMaxCommandFileSize - offset)
        return -EFBIG;

    if (offset + length > commandFile_.size())
        commandFile_.resize(static_cast<size_t>(offset + length), 0);
    std::memcpy(commandFile_.data() + offset, data, length);

    auto open = openCommandFiles_.find(handle);
    if (open == openCommandFiles_.end())
        open = openCommandFiles_.emplace(handle, OpenCommandFile{}).first;

    // Mark the bytes written per sector; carry out each sector, in file
    // order, as soon as all of its bytes have arrived.
    uint64_t position = offset;
    const uint64_t end = offset + length;
    while (position < end) {
        const uint64_t sectorIndex = position / kCommandSectorSize;
        const uint64_t sectorEnd = (sectorIndex + 1) * kCommandSectorSize;
        const uint64_t pieceEnd = std::min(end, sectorEnd);
        SectorBytesSeen &seen = open->second.pending[sectorIndex];
        for (uint64_t p = position; p < pieceEnd; ++p)
            seen.set(static_cast<size_t>(p % kCommandSectorSize));
        if (seen.all()) {
            open->second.pending.erase(sectorIndex);
            receiveSector(commandFile_.data() + sectorIndex * kCommandSectorSize);
        }
        position = pieceEnd;
    }
    return static_cast<long>(length);
}

size_t DumperModel::readCommandFile(uint64_t offset, uint8_t *destination, size_t length) const
{
    if (offset >= commandFile_.size())
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, commandFile_.size() - offset));
    std::memcpy(destination, commandFile_.data() + offset, count);
    return count;
}

void DumperModel::receiveSector(const uint8_t *sector)
{
    const DecodedSector decoded = decodeSector(sector);
    if (decoded.status != SectorStatus::Ok) {
        ++ignored_;
        reportSector(decoded.status, sector);
        return;
    }
    if (dropped_ < config_.dropCommands) {
        ++dropped_;
        reportSector(SectorStatus::Dropped, sector);
        return;
    }
    // The bus address counts bytes on the 16-bit data path; a cartridge
    // address (Master System) or word address (Mega Drive) is half of it.
    window_.busWrite(decoded.busAddress / 2, decoded.value);
    ++executed_;
    reportSector(SectorStatus::Ok, sector);
}

void DumperModel::reportSector(SectorStatus status, const uint8_t *sector)
{
    if (observer_)
        observer_(status, sector);
}

}  // namespace emu
