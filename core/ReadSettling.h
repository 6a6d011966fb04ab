// Reads that disagree, settled by majority, and the cartridge line that a
// disagreement (or a single read) points at. Pure functions over bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdint>

// How a console's bytes travel on the cartridge bus.
enum class CartridgeBus {
    SixteenBit,   // Mega Drive: D8-D15 the bytes at even offsets, D0-D7 those at odd ones; A(k) is bit k of the offset
    EightBit,     // Master System: D0-D7 every byte; A0-A13 the offset within a 16 KiB bank
};

// A block settles when every byte has a value that at least three reads
// gave and more than half of them gave.
constexpr int kMinimumAgreeingReads = 3;
// A block that has not settled after this many reads fails the dump.
constexpr int kMostReadsOfABlock = 8;

// The majority of `reads` (all of one size), and in `unsettled` how many of
// its bytes have no settling value yet; in `firstUnsettled` the first of
// them (-1: none).
QByteArray majorityOf(const QVector<QByteArray> &reads, int *unsettled, int *firstUnsettled = nullptr);

// A read of one byte that differed from the value it settled on.
struct Deviation {
    uint32_t offset = 0;   // in the ROM
    uint8_t settled = 0;
    uint8_t seen = 0;
};

// "Suspect line: ..." for the lines that explain most unstable bytes: a data
// line that flipped, or an address line that dropped to 0 (the byte read was
// the one at its offset with that bit cleared). `image` holds the settled ROM.
QStringList suspectLinesOf(const QVector<Deviation> &deviations, const uint8_t *image, size_t size,
                           CartridgeBus bus);

// From one read: a data line at the same level in every byte that carries it
// ("Suspect line: D7 (0 in every word of the ROM)."). A dump's ROM is held to
// at least 64 KiB; a shorter part of the ROM read for another purpose (the
// check before a save RAM is touched) names its own smallest length. Fewer
// bytes than that tell nothing.
constexpr size_t kStuckLineBytes = 65536;
QStringList stuckLinesOf(const uint8_t *image, size_t size, CartridgeBus bus, size_t atLeast = kStuckLineBytes);

// From one read: an address line that never rises, where the header
// promises more ROM than the line's half: the bytes above the half repeat
// those below it, all the way to the promised end. `promised` is the ROM
// size the header states (0: none). The Mega Drive's lines are bits of the
// ROM offset; a Master System ROM is read bank by bank, so its lines A0-A13
// are bits of the offset within a bank, and the halves repeat in every bank.
QStringList repeatingAddressLinesOf(const uint8_t *image, size_t size, uint32_t promised, CartridgeBus bus);
