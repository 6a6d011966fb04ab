// The emulated dumper as a whole, without any file system: the three device
// files, command handling and the fault options. The FUSE front end maps
// file calls onto it one to one; tests drive it directly.
#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emulator/CartridgeWindow.h"
#include "emulator/CommandSector.h"
#include "emulator/ContactFaults.h"
#include "emulator/DriverFile.h"
#include "emulator/ReadFaults.h"

namespace emu {

struct DumperConfig {
    Console console = Console::MegaDrive;
    std::vector<uint8_t> image;
    std::string identity = "HARIX-EMU-1.00";
    int64_t failReadsFromOffset = -1;   // DUMP.ROM reads touching it or beyond fail
    int64_t failAfterReads = -1;        // DUMP.ROM reads after this many successes fail
    int64_t bytesPerSecond = 0;         // DUMP.ROM pacing (0: none)
    int64_t dropCommands = 0;           // the first N sound sectors are lost
    int64_t flipOnRead = 0;             // the Nth DUMP.ROM read (from 1) comes back with one cartridge byte flipped
    int64_t scrambleOnRead = 0;         // the Nth DUMP.ROM read (from 1) comes back with every cartridge byte inverted
    bool failCommandWrites = false;     // CMD.CMD writes fail with EIO
    bool openBusPastImage = false;      // no mirror: past the image the window reads 0xFF
    Mapper mapper = Mapper::None;       // the cartridge's mapper chip
    bool ramMappedAtPowerOn = false;    // Mega Drive: bit 0 of 0xA130F1 set at power-on
    int64_t sramBytes = 0;              // save RAM on the cartridge (0: none)
    std::string sramPath;               // file holding the save RAM or the EEPROM, written through (empty: memory only)
    EepromWiring eeprom = EepromWiring::None;   // a Mega Drive cartridge's serial EEPROM and its wiring
    int64_t eepromBytes = 0;                    // its size (a size eepromKindOfSize() knows)
    WriteCycle eepromWriteCycle{0, std::chrono::milliseconds(5)};   // how long a page's write keeps it busy
    ContactFaultSettings contacts;      // dirty contacts: flaky and stuck lines in DUMP.ROM reads
};

// Result of a DUMP.ROM read: bytes delivered, or a negative errno; and how
// long the caller should wait before answering, to keep the paced rate.
struct DumpRead {
    long result = 0;
    std::chrono::nanoseconds delay{0};
};

class DumperModel {
public:
    using SectorObserver = std::function<void(SectorStatus, const uint8_t *sector)>;
    using DumpReadObserver = std::function<void(uint64_t offset, size_t length)>;

    explicit DumperModel(DumperConfig config);

    // Called for every sector received, with how it was taken.
    void setSectorObserver(SectorObserver observer) { observer_ = std::move(observer); }
    // Called for every DUMP.ROM read asked for, before it is answered.
    void setDumpReadObserver(DumpReadObserver observer) { readObserver_ = std::move(observer); }

    const CartridgeWindow &window() const { return window_; }
    // Why the save RAM's or the EEPROM's file cannot be used, or why the
    // EEPROM cannot be made (empty: they can, or there is none).
    const std::string &saveRamError() const;
    // Why the contact faults do not fit the console (empty: they do, or
    // there are none); such faults are not applied.
    const std::string &contactFaultsError() const { return contacts_.error(); }

    uint64_t driverFileSize() const { return driver_.fileSize(); }
    uint64_t dumpFileSize() const { return window_.fileSize(); }
    uint64_t commandFileSize() const { return commandFile_.size(); }

    size_t readDriverFile(uint64_t offset, uint8_t *destination, size_t length) const;
    DumpRead readDumpFile(uint64_t offset, uint8_t *destination, size_t length,
                          Throttle::Clock::time_point now = Throttle::Clock::now());

    // CMD.CMD. Each open gets a handle; a sector is carried out once all its
    // 512 bytes were written through one handle, at once, before the write
    // returns, so the next read already sees its effect.
    uint64_t openCommandFile(bool truncate);
    void releaseCommandFile(uint64_t handle);
    // Sizes beyond kMaxCommandFileSize are refused with -EFBIG: the dumper
    // has no room for more, and no client needs it.
    static constexpr uint64_t kMaxCommandFileSize = 1u << 20;
    int truncateCommandFile(uint64_t size);
    // Returns `length`, -EIO when command writes fail on purpose, -EFBIG
    // past kMaxCommandFileSize.
    long writeCommandFile(uint64_t handle, uint64_t offset, const uint8_t *data, size_t length);
    size_t readCommandFile(uint64_t offset, uint8_t *destination, size_t length) const;

    // Sectors received so far, by how they were taken.
    int64_t executedCommands() const { return executed_; }
    int64_t ignoredSectors() const { return ignored_; }   // bad marker, bad CRC, unknown word
    int64_t droppedCommands() const { return dropped_; }

private:
    using SectorBytesSeen = std::bitset<kCommandSectorSize>;
    struct OpenCommandFile {
        std::map<uint64_t, SectorBytesSeen> pending;   // sector index -> bytes written so far
    };

    void receiveSector(const uint8_t *sector);
    void reportSector(SectorStatus status, const uint8_t *sector);

    DumperConfig config_;
    std::string eepromError_;
    CartridgeWindow window_;
    DriverFile driver_;
    ReadFaults faults_;
    ContactFaults contacts_;
    Throttle throttle_;
    std::vector<uint8_t> commandFile_;
    std::map<uint64_t, OpenCommandFile> openCommandFiles_;
    uint64_t nextHandle_ = 1;
    SectorObserver observer_;
    DumpReadObserver readObserver_;
    int64_t executed_ = 0;
    int64_t ignored_ = 0;
    int64_t dropped_ = 0;
    int64_t dumpReads_ = 0;
};

}  // namespace emu
