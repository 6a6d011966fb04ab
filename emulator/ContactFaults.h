// Dirty cartridge contacts, for tests of a client that re-reads unstable
// blocks and names the cartridge line at fault: a data line that flips now
// and then, an address line that drops to 0 now and then, a data line stuck
// at one level. They act on the cartridge bytes that DUMP.ROM reads deliver,
// nothing else; a seed makes a run repeatable.
//
// Lanes: on the Mega Drive's 16-bit bus D8-D15 carry the bytes at even file
// offsets (line Dn is bit n - 8 of such a byte), D0-D7 those at odd offsets
// (bit n). A Master System byte travels on the odd lane: D0-D7 are the bits
// of the cartridge byte at file offset 2A + 1; the even byte beside it (the
// complement of the cartridge byte) is left as the window shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emulator/CartridgeWindow.h"

namespace emu {

// splitmix64: small and spelled out here, so that a seed gives the same
// sequence whatever the C++ library.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t next();
    // True with probability `p`: the top 53 bits of the next number, as a
    // fraction in [0, 1), fall below `p` (0: never, 1: always).
    bool chance(double p);

private:
    uint64_t state_;
};

struct ContactFaultSettings {
    int flakyDataLine = -1;      // data line (Dn) that flips now and then (-1: none)
    int flakyAddressLine = -1;   // address line (An) that drops to 0 now and then (-1: none)
    double flakyRate = 0.0;      // probability of either, drawn per cartridge byte per read (0..1)
    int stuckDataLine = -1;      // data line (Dn) stuck at stuckLevel in every read (-1: none)
    int stuckLevel = 0;          // 0 or 1
    uint64_t seed = 1;           // of the random source
    bool saveOnly = false;       // only on the bytes the save RAM or the EEPROM drives (a worn save chip)

    // Whether any line is set at fault.
    bool any() const { return flakyDataLine >= 0 || flakyAddressLine >= 0 || stuckDataLine >= 0; }
};

// The lines each console's cartridge bus has. Mega Drive: D0-D15, A1-A23
// (An is bit n of the byte offset); Master System: D0-D7, and A0-A13 of the
// address within the 16 KiB bank the window shows.
int dataLineCount(Console console);
int lowestAddressLine(Console console);
int highestAddressLine(Console console);

// Why `settings` do not fit `console`'s bus (a line it does not have, a rate
// outside 0..1, a level but 0 or 1); empty when they do.
std::string contactFaultsError(Console console, const ContactFaultSettings &settings);

// The bit of the DUMP.ROM byte at `fileOffset` that data line `line`
// carries, or 0 when that byte does not carry it.
uint8_t dataLineMask(Console console, uint64_t fileOffset, int line);

class ContactFaults {
public:
    ContactFaults(Console console, ContactFaultSettings settings);

    // Whether reads can come back other than the window shows: never while
    // error() is not empty.
    bool active() const;
    // contactFaultsError() of the settings given: they are then not applied.
    const std::string &error() const { return error_; }

    // Applies the faults to `bytes`, the `length` bytes just read from
    // `window` at DUMP.ROM offset `offset`. For each cartridge byte in file
    // order (with saveOnly, each byte the save drives there now): an address
    // drop (probability flakyRate) takes the byte from the address with that
    // line cleared, then a flaky data line flips its bit (probability
    // flakyRate, a draw of its own), then a stuck line forces its bit.
    void apply(const CartridgeWindow &window, uint64_t offset, uint8_t *bytes, size_t length);

    const ContactFaultSettings &settings() const { return settings_; }

private:
    Console console_;
    ContactFaultSettings settings_;
    std::string error_;
    SplitMix64 random_;
};

}  // namespace emu
