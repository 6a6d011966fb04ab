// Dirty contacts of the emulated dumper: stuck and flaky data lines on each
// console's byte lanes, address lines that drop to 0, and the seed that makes
// a run repeatable. The expected lanes and addresses are worked out here
// from the image, not through the emulator's own helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "emulator/ContactFaults.h"
#include "emulator/DumperModel.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/SectorBuilder.h"
#include "tests/emulator/TempFile.h"

namespace {

using emu::Console;

constexpr uint32_t kBank = 0x4000;

std::vector<uint8_t> imageFor(Console console, size_t size, uint32_t seed = 5)
{
    return console == Console::MegaDrive ? makeMegaDriveImage(size, seed) : makeMasterSystemImage(size, seed);
}

emu::DumperModel modelWith(Console console, const std::vector<uint8_t> &image,
                           const emu::ContactFaultSettings &contacts)
{
    emu::DumperConfig config;
    config.console = console;
    config.image = image;
    config.contacts = contacts;
    return emu::DumperModel(config);
}

// DUMP.ROM bytes [offset, offset + length) through the model, faults and all.
std::vector<uint8_t> dumpRead(emu::DumperModel &model, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length, 0xEE);
    EXPECT_EQ(model.readDumpFile(offset, bytes.data(), length).result, static_cast<long>(length)) << offset;
    return bytes;
}

// The same bytes as the window shows them, without faults.
std::vector<uint8_t> cleanRead(const emu::DumperModel &model, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length, 0xEE);
    EXPECT_EQ(model.window().read(offset, bytes.data(), length), length) << offset;
    return bytes;
}

void sendBusWrite(emu::DumperModel &model, uint32_t address, uint16_t value)
{
    const Sector sector = busWriteSector(address, value);
    const uint64_t handle = model.openCommandFile(true);
    ASSERT_EQ(model.writeCommandFile(handle, 0, sector.data(), sector.size()), 512);
    model.releaseCommandFile(handle);
}

// The pieces read in each test: an even start and an odd one, so that a lane
// taken from the offset within the read instead of the file shows.
struct Piece {
    uint64_t offset;
    size_t length;
};
const Piece kPieces[] = {{0, 0x4000}, {0x8001, 0x3001}};

// (a) A stuck line forces its bit in every byte that carries it, in every
// read, and touches no other byte.
TEST(EmuContactFaults, StuckLineShowsInEveryByteCarryingItAndNoOther)
{
    struct Case {
        const char *name;
        Console console;
        int line, level;
        uint8_t evenMask, oddMask;   // the bit the line is in the bytes at even and odd offsets
    };
    const Case cases[] = {
        {"Mega Drive D0 at 1", Console::MegaDrive, 0, 1, 0x00, 0x01},
        {"Mega Drive D7 at 0", Console::MegaDrive, 7, 0, 0x00, 0x80},
        {"Mega Drive D8 at 1", Console::MegaDrive, 8, 1, 0x01, 0x00},
        {"Mega Drive D13 at 0", Console::MegaDrive, 13, 0, 0x20, 0x00},
        {"Mega Drive D15 at 1", Console::MegaDrive, 15, 1, 0x80, 0x00},
        {"Master System D0 at 0", Console::MasterSystem, 0, 0, 0x00, 0x01},
        {"Master System D4 at 1", Console::MasterSystem, 4, 1, 0x00, 0x10},
        {"Master System D7 at 1", Console::MasterSystem, 7, 1, 0x00, 0x80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::ContactFaultSettings contacts;
        contacts.stuckDataLine = c.line;
        contacts.stuckLevel = c.level;
        emu::DumperModel model = modelWith(c.console, imageFor(c.console, 256 * 1024), contacts);
        ASSERT_EQ(model.contactFaultsError(), "");
        for (int pass = 0; pass < 2; ++pass) {
            for (const Piece &piece : kPieces) {
                const std::vector<uint8_t> truth = cleanRead(model, piece.offset, piece.length);
                const std::vector<uint8_t> read = dumpRead(model, piece.offset, piece.length);
                size_t wrong = 0, changed = 0;
                for (size_t i = 0; i < piece.length; ++i) {
                    const uint8_t mask = ((piece.offset + i) % 2 == 0) ? c.evenMask : c.oddMask;
                    const uint8_t expected = static_cast<uint8_t>(c.level ? (truth[i] | mask) : (truth[i] & ~mask));
                    if (read[i] != expected && wrong++ == 0)
                        ADD_FAILURE() << "offset " << piece.offset + i << ": " << int(read[i]) << " instead of "
                                      << int(expected);
                    changed += read[i] != truth[i];
                }
                EXPECT_EQ(wrong, 0u) << "pass " << pass << ", offset " << piece.offset;
                // Synthetic content has the bit both ways: the stuck line shows.
                EXPECT_GT(changed, piece.length / 16) << "pass " << pass << ", offset " << piece.offset;
            }
        }
    }
}

// (b) A flaky data line flips its bit in a share of the bytes carrying it
// near its rate: all of them at 1, none at 0; a byte not carrying it never
// changes, and a flip touches that one bit.
TEST(EmuContactFaults, FlakyDataLineFlipsAtItsRate)
{
    struct Case {
        const char *name;
        Console console;
        int line;
        double rate;
        uint8_t evenMask, oddMask;
        double lowestShare, highestShare;   // of the carrying bytes flipped, over all reads
    };
    const Case cases[] = {
        {"Mega Drive D12 always", Console::MegaDrive, 12, 1.0, 0x10, 0x00, 1.0, 1.0},
        {"Mega Drive D2 never", Console::MegaDrive, 2, 0.0, 0x00, 0x04, 0.0, 0.0},
        {"Mega Drive D5 a quarter", Console::MegaDrive, 5, 0.25, 0x00, 0x20, 0.22, 0.28},
        {"Mega Drive D9 one in a hundred", Console::MegaDrive, 9, 0.01, 0x02, 0x00, 0.005, 0.015},
        {"Master System D6 always", Console::MasterSystem, 6, 1.0, 0x00, 0x40, 1.0, 1.0},
        {"Master System D1 never", Console::MasterSystem, 1, 0.0, 0x00, 0x02, 0.0, 0.0},
        {"Master System D3 half", Console::MasterSystem, 3, 0.5, 0x00, 0x08, 0.47, 0.53},
    };
    constexpr uint64_t kOffset = 0x2000;
    constexpr size_t kLength = 0x8000;
    constexpr int kReads = 4;   // of the same block: each read draws anew
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::ContactFaultSettings contacts;
        contacts.flakyDataLine = c.line;
        contacts.flakyRate = c.rate;
        emu::DumperModel model = modelWith(c.console, imageFor(c.console, 128 * 1024), contacts);
        ASSERT_EQ(model.contactFaultsError(), "");
        const std::vector<uint8_t> truth = cleanRead(model, kOffset, kLength);
        size_t carrying = 0, flipped = 0, wrong = 0;
        std::vector<std::vector<bool>> flips;
        for (int n = 0; n < kReads; ++n) {
            const std::vector<uint8_t> read = dumpRead(model, kOffset, kLength);
            std::vector<bool> flipsHere(kLength, false);
            for (size_t i = 0; i < kLength; ++i) {
                const uint8_t mask = ((kOffset + i) % 2 == 0) ? c.evenMask : c.oddMask;
                carrying += mask != 0;
                const uint8_t difference = static_cast<uint8_t>(read[i] ^ truth[i]);
                if (difference == 0)
                    continue;
                if (difference != mask && wrong++ == 0)
                    ADD_FAILURE() << "offset " << kOffset + i << " differs by " << int(difference);
                flipsHere[i] = true;
                ++flipped;
            }
            flips.push_back(std::move(flipsHere));
        }
        EXPECT_EQ(wrong, 0u);
        const size_t expectedCarrying = c.evenMask || c.oddMask ? kReads * kLength / 2 : 0;
        ASSERT_EQ(carrying, expectedCarrying);
        const double share = carrying ? static_cast<double>(flipped) / static_cast<double>(carrying) : 0.0;
        EXPECT_GE(share, c.lowestShare) << flipped << " of " << carrying;
        EXPECT_LE(share, c.highestShare) << flipped << " of " << carrying;
        // Between 0 and 1 the flips fall elsewhere on each read: a re-read helps.
        if (c.rate > 0.0 && c.rate < 1.0) {
            for (int n = 1; n < kReads; ++n)
                EXPECT_NE(flips[n], flips[0]) << "read " << n << " flipped the same bytes as read 0";
        }
    }
}

// (c) The same seed gives the same bytes over the same reads; another seed
// other bytes. The default seed is 1.
TEST(EmuContactFaults, SeedRepeatsARun)
{
    EXPECT_EQ(emu::ContactFaultSettings{}.seed, 1u);
    struct Case {
        const char *name;
        Console console;
        uint64_t firstSeed, secondSeed;
        bool same;
    };
    const Case cases[] = {
        {"default seed twice", Console::MegaDrive, 1, 1, true},
        {"seed 987654321 twice", Console::MegaDrive, 987654321, 987654321, true},
        {"largest seed twice, Master System", Console::MasterSystem, UINT64_MAX, UINT64_MAX, true},
        {"seeds 1 and 2", Console::MegaDrive, 1, 2, false},
        {"seeds 0 and largest", Console::MegaDrive, 0, UINT64_MAX, false},
        {"seeds 7 and 8, Master System", Console::MasterSystem, 7, 8, false},
    };
    // Some reads, as a client might ask for them, again and again.
    const Piece reads[] = {{0, 0x2000}, {0x2000, 0x2000}, {0, 0x2000}, {0x10001, 0x777}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = imageFor(c.console, 128 * 1024);
        std::vector<uint8_t> runs[2];
        for (int run = 0; run < 2; ++run) {
            emu::ContactFaultSettings contacts;
            contacts.flakyDataLine = 5;
            contacts.flakyAddressLine = 3;
            contacts.flakyRate = 0.3;
            contacts.seed = run == 0 ? c.firstSeed : c.secondSeed;
            emu::DumperModel model = modelWith(c.console, image, contacts);
            for (const Piece &piece : reads) {
                const std::vector<uint8_t> bytes = dumpRead(model, piece.offset, piece.length);
                runs[run].insert(runs[run].end(), bytes.begin(), bytes.end());
            }
        }
        EXPECT_EQ(runs[0] == runs[1], c.same);
    }
}

// The random source is splitmix64 itself, whatever the C++ library.
TEST(EmuContactFaults, RandomSourceIsSplitMix64)
{
    emu::SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(random.next(), 0x06C45D188009454Full);

    emu::SplitMix64 never(1), always(1);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_FALSE(never.chance(0.0)) << i;
        ASSERT_TRUE(always.chance(1.0)) << i;
    }
}

// (d) A dropped address line: the byte comes from the address with that bit
// cleared. Master System lines are of the address within the 16 KiB bank,
// so the bank the window shows there answers.
TEST(EmuContactFaults, AddressDropReadsTheOffsetWithThatBitCleared)
{
    struct Case {
        const char *name;
        Console console;
        size_t imageSize;
        int line;
        double rate;
        int bank;           // Master System: the bank paged in at 0x4000 (-1: none)
        uint64_t offset;    // of DUMP.ROM
        size_t length;
    };
    const Case cases[] = {
        {"Mega Drive A1: the word below", Console::MegaDrive, 256 * 1024, 1, 1.0, -1, 0, 0x1000},
        {"Mega Drive A9", Console::MegaDrive, 256 * 1024, 9, 1.0, -1, 0x10201, 0x4000},
        {"Mega Drive A17", Console::MegaDrive, 512 * 1024, 17, 1.0, -1, 0x60000, 0x2000},
        {"Mega Drive A23", Console::MegaDrive, 0x810000, 23, 1.0, -1, 0x800000, 0x2000},
        {"Mega Drive A4 half the time", Console::MegaDrive, 256 * 1024, 4, 0.5, -1, 0x3000, 0x8000},
        {"Master System A0", Console::MasterSystem, 128 * 1024, 0, 1.0, -1, 0, 0x800},
        {"Master System A13, ROM at 0x8000", Console::MasterSystem, 128 * 1024, 13, 1.0, -1, 2 * 0xA000, 0x1000},
        {"Master System A13, bank 5 paged", Console::MasterSystem, 128 * 1024, 13, 1.0, 5, 2 * 0x6000, 0x1000},
        {"Master System A10, bank 3 paged", Console::MasterSystem, 128 * 1024, 10, 1.0, 3, 2 * 0x4400 + 1, 0x1001},
        {"Master System A6 half the time", Console::MasterSystem, 128 * 1024, 6, 0.5, -1, 0x1000, 0x4000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = imageFor(c.console, c.imageSize);
        emu::ContactFaultSettings contacts;
        contacts.flakyAddressLine = c.line;
        contacts.flakyRate = c.rate;
        emu::DumperModel model = modelWith(c.console, image, contacts);
        ASSERT_EQ(model.contactFaultsError(), "");
        if (c.bank >= 0)
            sendBusWrite(model, 0xFFFF, static_cast<uint16_t>(c.bank));
        const std::vector<uint8_t> truth = cleanRead(model, c.offset, c.length);
        const std::vector<uint8_t> read = dumpRead(model, c.offset, c.length);
        size_t wrong = 0, differing = 0, dropped = 0, kept = 0;
        for (size_t i = 0; i < c.length; ++i) {
            const uint64_t at = c.offset + i;
            uint8_t source = truth[i];   // the byte that a dropped line gives
            if (c.console == Console::MegaDrive) {
                source = image[at & ~(uint64_t{1} << c.line)];
            } else if (at % 2 == 1) {
                const uint32_t address = static_cast<uint32_t>(at / 2) & ~(1u << c.line);
                const bool paged = c.bank >= 0 && address >= kBank && address < 2 * kBank;
                source = image[paged ? c.bank * kBank + (address - kBank) : address];
            }
            const bool ok = c.rate >= 1.0 ? read[i] == source : (read[i] == source || read[i] == truth[i]);
            if (!ok && wrong++ == 0)
                ADD_FAILURE() << "offset " << at << ": " << int(read[i]) << ", not " << int(source)
                              << (c.rate < 1.0 ? " nor " + std::to_string(truth[i]) : std::string());
            if (source != truth[i]) {
                ++differing;
                dropped += read[i] == source;
                kept += read[i] == truth[i];
            }
        }
        EXPECT_EQ(wrong, 0u);
        // Where the two bytes differ, the share dropped is near the rate
        // (the source byte is the truth wherever the line is low anyway).
        ASSERT_GT(differing, c.length / 16) << "the line must matter in the bytes read";
        const double share = static_cast<double>(dropped) / static_cast<double>(differing);
        EXPECT_NEAR(share, c.rate, 0.05) << dropped << " of " << differing;
        EXPECT_EQ(dropped + kept, differing);
    }
}

// Faults touch DUMP.ROM's cartridge bytes only: the identity file and the
// command file read back as without them, and commands still page.
TEST(EmuContactFaults, IdentityAndCommandsAreUntouched)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(128 * 1024, 9);
    emu::ContactFaultSettings contacts;
    contacts.stuckDataLine = 0;
    contacts.stuckLevel = 1;
    contacts.flakyDataLine = 1;
    contacts.flakyAddressLine = 2;
    contacts.flakyRate = 1.0;
    emu::DumperModel faulty = modelWith(Console::MasterSystem, image, contacts);
    emu::DumperModel clean = modelWith(Console::MasterSystem, image, emu::ContactFaultSettings{});

    std::vector<uint8_t> identity(faulty.driverFileSize()), expected(clean.driverFileSize());
    ASSERT_EQ(faulty.readDriverFile(0, identity.data(), identity.size()), identity.size());
    ASSERT_EQ(clean.readDriverFile(0, expected.data(), expected.size()), expected.size());
    EXPECT_EQ(identity, expected);

    sendBusWrite(faulty, 0xFFFF, 6);
    EXPECT_EQ(faulty.executedCommands(), 1);
    EXPECT_EQ(faulty.window().pagedBank(), 6);
    const Sector sent = busWriteSector(0xFFFF, 6);
    std::vector<uint8_t> commandFile(512);
    ASSERT_EQ(faulty.readCommandFile(0, commandFile.data(), 512), 512u);
    EXPECT_EQ(commandFile, std::vector<uint8_t>(sent.begin(), sent.end()));

    // The window itself keeps the cartridge as it is; the read shows the faults.
    const std::vector<uint8_t> window = cleanRead(faulty, 2 * kBank, 64);
    for (size_t i = 1; i < 64; i += 2)
        EXPECT_EQ(window[i], image[6 * kBank + i / 2]) << i;
    EXPECT_NE(dumpRead(faulty, 2 * kBank, 64), window);
}

// With saveOnly the faults reach the bytes the save drives and no other:
// the save RAM's lane where it shows (Mega Drive odd bytes from 0x200001,
// Master System 0x8000-0xBFFF once mapped through 0xFFFC), or the byte that
// shows an EEPROM's data line.
TEST(EmuContactFaults, SaveOnlyFaultsLeaveTheRomAlone)
{
    struct Case {
        const char *name;
        Console console;
        std::vector<std::pair<uint32_t, uint16_t>> setup;   // bus writes that show the save
        uint64_t saveFrom;                                  // DUMP.ROM offset of the save's bytes
        uint64_t saveStep;                                  // from one save byte to the next
        size_t saveBytes;   // bytes shown
        bool eeprom;
    };
    const Case cases[] = {
        {"Mega Drive save RAM", Console::MegaDrive, {}, 0x200001, 2, 0x2000, false},
        // 8 KiB of RAM, shown twice through the 16 KiB slot.
        {"Master System save RAM", Console::MasterSystem, {{0xFFFC, 0x08}}, 2 * 0x8000 + 1, 2, 0x4000, false},
        {"Mega Drive EEPROM", Console::MegaDrive, {}, 0x200001, 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A save whose bytes have each bit at both levels.
        TempFile save;
        std::vector<uint8_t> bytes(0x2000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        ASSERT_TRUE(save.write(bytes));
        emu::DumperConfig config;
        config.console = c.console;
        config.image = imageFor(c.console, 512 * 1024);
        config.sramPath = save.path();
        config.sramBytes = c.eeprom ? 0 : 0x2000;
        config.eeprom = c.eeprom ? emu::EepromWiring::Sega : emu::EepromWiring::None;
        config.eepromBytes = c.eeprom ? 128 : 0;
        // D0 carries the RAM's bytes, and the EEPROM's data line (high while idle).
        config.contacts.stuckDataLine = 0;
        config.contacts.stuckLevel = c.eeprom ? 0 : 1;
        config.contacts.saveOnly = true;
        emu::DumperModel model(config);
        for (const auto &[address, value] : c.setup)
            sendBusWrite(model, address, value);
        const uint64_t lastSave = c.saveFrom + c.saveStep * (c.saveBytes - 1);
        const uint64_t from = 0;
        const size_t length = static_cast<size_t>(std::min<uint64_t>(lastSave + 0x400, model.dumpFileSize()));
        const std::vector<uint8_t> clean = cleanRead(model, from, length);
        const std::vector<uint8_t> faulty = dumpRead(model, from, length);
        size_t saveBytesForced = 0;
        for (size_t i = 0; i < length; ++i) {
            const uint64_t offset = from + i;
            const bool save = offset >= c.saveFrom && offset <= lastSave && (offset - c.saveFrom) % c.saveStep == 0;
            if (!save) {
                ASSERT_EQ(faulty[i], clean[i]) << "no fault outside the save, at " << offset;
                continue;
            }
            const uint8_t forced = c.eeprom ? clean[i] & 0xFE : clean[i] | 0x01;
            ASSERT_EQ(faulty[i], forced) << offset;
            saveBytesForced += forced != clean[i] ? 1 : 0;
        }
        EXPECT_GT(saveBytesForced, 0u);
    }
}

// Lines the console's bus lacks, rates outside 0..1 and levels but 0 and 1
// are refused; a model given them reads as without faults.
TEST(EmuContactFaults, SettingsOutsideTheBusAreRefused)
{
    struct Case {
        const char *name;
        Console console;
        int flakyData, flakyAddress, stuck, level;
        double rate;
        const char *error;   // words of the reason, or "" when accepted
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"Mega Drive D15", Console::MegaDrive, 15, -1, -1, 0, 0.5, ""},
        {"Mega Drive D16", Console::MegaDrive, 16, -1, -1, 0, 0.5, "D0-D15"},
        {"Master System D7 stuck", Console::MasterSystem, -1, -1, 7, 1, 0, ""},
        {"Master System D8 stuck", Console::MasterSystem, -1, -1, 8, 1, 0, "D0-D7"},
        {"Master System D8 flaky", Console::MasterSystem, 8, -1, -1, 0, 0.5, "D0-D7"},
        {"Mega Drive A0", Console::MegaDrive, -1, 0, -1, 0, 0.5, "A1-A23"},
        {"Mega Drive A1", Console::MegaDrive, -1, 1, -1, 0, 0.5, ""},
        {"Mega Drive A23", Console::MegaDrive, -1, 23, -1, 0, 0.5, ""},
        {"Mega Drive A24", Console::MegaDrive, -1, 24, -1, 0, 0.5, "A1-A23"},
        {"Master System A0", Console::MasterSystem, -1, 0, -1, 0, 0.5, ""},
        {"Master System A13", Console::MasterSystem, -1, 13, -1, 0, 0.5, ""},
        {"Master System A14", Console::MasterSystem, -1, 14, -1, 0, 0.5, "A0-A13"},
        {"rate above 1", Console::MegaDrive, 3, -1, -1, 0, 1.5, "from 0 to 1"},
        {"rate below 0", Console::MegaDrive, 3, -1, -1, 0, -0.1, "from 0 to 1"},
        {"rate not a number", Console::MegaDrive, 3, -1, -1, 0, nan, "from 0 to 1"},
        {"level 2", Console::MegaDrive, -1, -1, 3, 2, 0, "0 or 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::ContactFaultSettings contacts;
        contacts.flakyDataLine = c.flakyData;
        contacts.flakyAddressLine = c.flakyAddress;
        contacts.stuckDataLine = c.stuck;
        contacts.stuckLevel = c.level;
        contacts.flakyRate = c.rate;
        const std::string error = emu::contactFaultsError(c.console, contacts);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        emu::ContactFaults faults(c.console, contacts);
        EXPECT_EQ(faults.error(), error);
        EXPECT_FALSE(faults.active());
        emu::DumperModel model = modelWith(c.console, imageFor(c.console, 64 * 1024), contacts);
        EXPECT_EQ(model.contactFaultsError(), error);
        EXPECT_EQ(dumpRead(model, 0, 0x1000), cleanRead(model, 0, 0x1000));
    }
}

}  // namespace
