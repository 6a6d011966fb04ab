// Starts the emulated dumper (the harix-emu FUSE program) on a temporary
// mount point and removes the mount again when destroyed. Used by tests,
// benchmarks and the demo. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/CommandRecord.h"

struct EmulatorOptions {
    enum class Console { MegaDrive, MasterSystem };
    Console console = Console::MegaDrive;
    std::string imagePath;            // cartridge image file (required)
    std::string identity = "HARIX-EMU-1.00";
    std::string label = "HARIX";
    int64_t failReadsFromOffset = -1; // DUMP.ROM reads touching this offset or beyond fail (-1: never)
    int64_t failAfterReads = -1;      // every DUMP.ROM read after this many succeeds fails (-1: never)
    int64_t bytesPerSecond = 0;       // throttle of DUMP.ROM reads (0: full speed)
    int64_t dropCommands = 0;         // the first this many sound command sectors are lost (recorded "dropped")
    int64_t flipOnRead = 0;           // the Nth DUMP.ROM read (from 1) comes back with one byte flipped (0: never)
    int64_t scrambleOnRead = 0;       // the Nth DUMP.ROM read (from 1) comes back as another cartridge's: every byte inverted (0: never)
    bool failCommandWrites = false;   // writes of CMD.CMD fail with EIO (recorded "failed-write")
    bool openBusPastImage = false;    // no mirror: past the image the window reads 0xFF
    std::string mapper;               // --mapper: "ssf2" or "codemasters" (empty: none)
    bool sramMapped = false;          // --sram-mapped: 0xA130F1 bit 0 set at power-on
    std::string recordPath;           // where every command sector received is recorded (empty: a file in the temp folder)
    int64_t sramBytes = 0;            // save RAM on the cartridge, in bytes (0: none)
    std::string sramPath;             // file of the save RAM or the EEPROM: its contents at start, written through at
                                      // every change (empty: a file in the temp folder, starting all 0xFF)
    std::string eeprom;               // --eeprom: the serial EEPROM's wiring, "sega", "acclaim", "ea" or
                                      // "codemasters" (empty: none)
    int64_t eepromBytes = 0;          // --eeprom-size: its size in bytes
    std::string mountPoint;           // an existing folder to mount on, even over another mount (empty: a fresh one)
    // Dirty contacts, on the cartridge bytes of DUMP.ROM reads (lanes as in
    // emulator/ContactFaults.h). A flaky line needs a rate; a rate without
    // a line, or a line the console lacks, makes start() fail.
    int flakyDataLine = -1;           // --flaky-bit: data line Dn that flips now and then (-1: none)
    int flakyAddressLine = -1;        // --flaky-addr: address line An that drops to 0 now and then (-1: none)
    double flakyRate = 0.0;           // --flaky-rate: probability of either, per cartridge byte per read (0..1)
    int stuckDataLine = -1;           // --stuck-bit: data line Dn stuck at stuckLevel in every read (-1: none)
    int stuckLevel = 0;               // 0 or 1
    uint64_t seed = 1;                // --seed: of the random source; the same seed repeats a run
    bool faultsOnSaveOnly = false;    // --faults-on-save-only: only on the bytes the save drives
};

// One line of the command record.
struct RecordedCommand {
    std::string status;   // "ok", "bad-marker", "bad-crc", "unknown", "dropped", "failed-write"
    uint16_t word = 0;    // command word
    uint32_t busAddress = 0;
    uint16_t value = 0;
    std::vector<uint8_t> sector;   // the 512 bytes as received
};

// One DUMP.ROM read the dumper was asked for: its offset and length.
using RecordedDumpRead = emu::RecordedRead;

class EmulatorMount {
public:
    EmulatorMount() = default;
    ~EmulatorMount();   // unmounts, waits for the program, removes the temp folder
    EmulatorMount(const EmulatorMount &) = delete;
    EmulatorMount &operator=(const EmulatorMount &) = delete;

    // Whether FUSE can be used here (/dev/fuse present and fusermount3 or root).
    static bool fuseAvailable(std::string *why = nullptr);
    // Path of the harix-emu program: HARIX_EMU when set, else the one built
    // with this harness.
    static std::string programPath();

    // Mounts in a fresh folder under /tmp (or on options.mountPoint) and
    // waits (up to 10 s) until the new mount's files are visible. False on failure, with the reason (and the
    // program's output) in `error`.
    bool start(const EmulatorOptions &options, std::string *error = nullptr);
    // SIGTERM (the program unmounts), then SIGKILL and a lazy fusermount3
    // unmount if it hangs; removes the temporary folder. Safe to repeat.
    void stop();

    // SIGSTOP and SIGCONT: a dumper that stops answering, and answers again.
    void suspend();
    void resume();

    const std::string &mountPoint() const { return mountPoint_; }
    // The command record so far, one entry per sector received, in order.
    std::vector<RecordedCommand> commands() const;
    // The DUMP.ROM reads asked for so far, in order.
    std::vector<RecordedDumpRead> dumpReads() const;
    // The save RAM's (or the EEPROM's) contents now, as its file holds them
    // (empty without either). After stop(), what it last held: the file given
    // as sramPath, or a copy of the temporary one taken before removing it.
    std::vector<uint8_t> sram() const;
    // The save RAM's file: options.sramPath, or the temporary one while
    // mounted (empty without save RAM, and for a temporary one after stop()).
    std::string sramPath() const { return sramPath_; }

private:
    std::string tempDir_;
    std::string mountPoint_;
    std::string recordPath_;
    std::string logPath_;   // the program's output, quoted when mounting fails
    std::string sramPath_;
    bool ownsSramFile_ = false;
    std::vector<uint8_t> lastSram_;   // a temporary save RAM file's contents, kept at stop()
    bool ownsMountPoint_ = true;
    int pid_ = -1;
};
