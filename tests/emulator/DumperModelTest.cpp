// The emulated dumper's command file, identity file and fault options.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulator/DumperModel.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Each entry holds its own copy of the sector's bytes, so a test can compare it long after the
// observer call that delivered it has returned.
struct Received {
    emu::SectorStatus status;
    Sector sector;
};

// A Master System dumper whose every received sector is kept in `log`.
struct SmsDumper {
    // The image is built first and the model is then configured from it, so `image` remains the
    // reference that bankShown() compares reads against. The observer is installed once all
    // members exist, so `log` is ready before a sector can arrive.
    explicit SmsDumper(emu::DumperConfig config = {})
        : image(makeMasterSystemImage(128 * 1024, 11)), model(withImage(config, image))
    {
        // The lambda keeps `this`, so a dumper has to stay where it was constructed: a copied or
        // moved one would still log into the old object.
        model.setSectorObserver([this](emu::SectorStatus status, const uint8_t *bytes) {
            Received r{status, {}};
            std::memcpy(r.sector.data(), bytes, 512);
            log.push_back(r);
        });
    }

    // Takes the configuration by value and overrides only the console and the image, so a test
    // sets just the fault options it is about. It is static because it runs while the members are
    // still being initialised.
    static emu::DumperConfig withImage(emu::DumperConfig config, const std::vector<uint8_t> &image)
    {
        config.console = emu::Console::MasterSystem;
        config.image = image;
        return config;
    }

    // Which ROM bank 0x4000 shows, or -1 for the unpaged window.
    int bankShown()
    {
        // Each cartridge byte takes two bytes of the dump file and sits in the odd one, so file
        // offset 0x8000 is cartridge address 0x4000, and 64 raw bytes give 32 to compare.
        uint8_t raw[64];
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // returning void.
        EXPECT_EQ(model.readDumpFile(0x8000, raw, sizeof raw).result, 64);
        // The 128 KB image has eight banks of 0x4000 bytes. The unpaged window is tried first, and
        // it shows ROM offset 0x4000, which is also where bank 1 starts. Selecting bank 1
        // therefore gives -1 as well, and a test that must see a switch needs another bank.
        for (int bank = -1; bank < 8; ++bank) {
            const size_t rom = bank < 0 ? 0x4000 : static_cast<size_t>(bank) * 0x4000;
            bool same = true;
            for (int i = 0; i < 32; ++i)
                same = same && raw[2 * i + 1] == image[rom + i];
            if (same)
                return bank;
        }
        // No bank matched. The value differs from -1 and from every bank number, so a comparison
        // with either fails.
        return -2;
    }

    // One open, write and release. The result is kept until the handle is released, so a refused
    // write gives its handle back too. With `truncate` left at its default, each call starts from
    // an empty command file.
    long write(const std::vector<uint8_t> &bytes, uint64_t offset = 0, bool truncate = true)
    {
        const uint64_t handle = model.openCommandFile(truncate);
        const long result = model.writeCommandFile(handle, offset, bytes.data(), bytes.size());
        model.releaseCommandFile(handle);
        return result;
    }

    // Must stay declared before `model`: members are initialised in declaration order, and the
    // model's configuration is made from this image.
    std::vector<uint8_t> image;
    emu::DumperModel model;
    std::vector<Received> log;
};

std::vector<uint8_t> joined(std::initializer_list<Sector> sectors)
{
    // The sectors lie back to back without padding, so sector n starts at byte 512 * n, as the
    // command file expects.
    std::vector<uint8_t> bytes;
    for (const Sector &s : sectors)
        bytes.insert(bytes.end(), s.begin(), s.end());
    return bytes;
}

TEST(EmuCommandFile, SectorsInOneWriteRunInOrder)
{
    SmsDumper dumper;
    const Sector first = busWriteSector(0xFFFF, 3);
    const Sector second = busWriteSector(0xFFFF, 6);
    ASSERT_EQ(dumper.write(joined({first, second})), 1024);
    // Both sectors select a bank through the same address, so the last one to run decides. Bank 3
    // here would mean that they ran in the reverse order.
    EXPECT_EQ(dumper.bankShown(), 6);
    ASSERT_EQ(dumper.log.size(), 2u);
    EXPECT_EQ(dumper.log[0].sector, first);
    EXPECT_EQ(dumper.log[1].sector, second);
    EXPECT_EQ(dumper.model.executedCommands(), 2);
    EXPECT_EQ(dumper.model.commandFileSize(), 1024u);
}

// A sector split over several writes runs once, when its last byte arrives.
TEST(EmuCommandFile, SplitSectorRunsWhenComplete)
{
    SmsDumper dumper;
    const Sector sector = busWriteSector(0xFFFF, 4);
    const uint64_t handle = dumper.model.openCommandFile(true);
    // The second half goes first, then bytes 0-99, then 100-255. What completes the sector is that
    // all 512 bytes have arrived, not that its last offset was written.
    ASSERT_EQ(dumper.model.writeCommandFile(handle, 256, sector.data() + 256, 256), 256);
    EXPECT_EQ(dumper.bankShown(), -1);
    ASSERT_EQ(dumper.model.writeCommandFile(handle, 0, sector.data(), 100), 100);
    EXPECT_EQ(dumper.bankShown(), -1);
    ASSERT_EQ(dumper.model.writeCommandFile(handle, 100, sector.data() + 100, 156), 156);
    EXPECT_EQ(dumper.bankShown(), 4);
    dumper.model.releaseCommandFile(handle);
    EXPECT_EQ(dumper.log.size(), 1u);
}

// Half a sector is no command, and a rewrite of the whole file runs again.
TEST(EmuCommandFile, IncompleteSectorIsNeverRun)
{
    SmsDumper dumper;
    const Sector sector = busWriteSector(0xFFFF, 2);
    // One byte short of a sector: the write itself succeeds, but nothing reaches the observer.
    ASSERT_EQ(dumper.write(std::vector<uint8_t>(sector.begin(), sector.begin() + 511)), 511);
    EXPECT_EQ(dumper.bankShown(), -1);
    EXPECT_TRUE(dumper.log.empty());

    ASSERT_EQ(dumper.write(std::vector<uint8_t>(sector.begin(), sector.end())), 512);
    // The bytes are the same as in the write before, yet the command runs again, so the log grows
    // to two. The file size stays 512 because each call truncates first.
    ASSERT_EQ(dumper.write(joined({busWriteSector(0xFFFF, 2)})), 512);
    EXPECT_EQ(dumper.log.size(), 2u);
    EXPECT_EQ(dumper.model.commandFileSize(), 512u);
}

TEST(EmuCommandFile, FaultySectorsAreIgnoredAndCounted)
{
    SmsDumper dumper;
    // Each faulty sector has a flaw of its own and the sound one selects bank 5, so the status and
    // the bank shown tell them apart.
    Sector badMarker = busWriteSector(0xFFFF, 1);
    badMarker[0] = 'z';
    Sector badCrc = busWriteSector(0xFFFF, 2);
    // XOR with 0xFF changes the byte whatever its value was, so the stored CRC is sure to differ.
    badCrc[511] ^= 0xFF;
    const Sector unknown = commandSector(0x0614, 0x1FFFE, 3);
    const Sector good = busWriteSector(0xFFFF, 5);

    ASSERT_EQ(dumper.write(joined({badMarker, badCrc, unknown})), 1536);
    EXPECT_EQ(dumper.bankShown(), -1);
    EXPECT_EQ(dumper.model.ignoredSectors(), 3);
    EXPECT_EQ(dumper.model.executedCommands(), 0);

    // The faulty ones change nothing that a sound one then does.
    ASSERT_EQ(dumper.write(joined({good, badCrc})), 1024);
    EXPECT_EQ(dumper.bankShown(), 5);
    // The counter runs on across a truncating reopen: three from the first write and one more from
    // this one.
    EXPECT_EQ(dumper.model.ignoredSectors(), 4);

    const emu::SectorStatus expected[] = {emu::SectorStatus::BadMarker, emu::SectorStatus::BadCrc,
                                          emu::SectorStatus::Unknown, emu::SectorStatus::Ok,
                                          emu::SectorStatus::BadCrc};
    // Fatal, because the loop below indexes five entries of the log.
    ASSERT_EQ(dumper.log.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(dumper.log[i].status, expected[i]) << i;
    EXPECT_EQ(dumper.log[0].sector, badMarker);
}

TEST(EmuCommandFile, HugeOffsetsAreRefused)
{
    SmsDumper dumper;
    const Sector sector = busWriteSector(0xFFFF, 1);
    const uint64_t handle = dumper.model.openCommandFile(true);
    EXPECT_EQ(dumper.model.writeCommandFile(handle, 1ull << 40, sector.data(), 512), -EFBIG);
    // Here the end of the write wraps around: UINT64_MAX - 100 + 512 comes to 411 in 64 bits. A
    // limit check on that sum alone would take it for a small write.
    EXPECT_EQ(dumper.model.writeCommandFile(handle, UINT64_MAX - 100, sector.data(), 512), -EFBIG);
    EXPECT_EQ(dumper.model.truncateCommandFile(1ull << 40), -EFBIG);
    dumper.model.releaseCommandFile(handle);
    // A refused write or truncation must leave the file as it was, here still empty, and hand no
    // sector to the observer.
    EXPECT_EQ(dumper.model.commandFileSize(), 0u);
    EXPECT_TRUE(dumper.log.empty());
}

TEST(EmuFaults, DroppedCommandsAreTheFirstSoundOnes)
{
    emu::DumperConfig config;
    config.dropCommands = 2;
    SmsDumper dumper(config);
    Sector badCrc = busWriteSector(0xFFFF, 7);
    badCrc[510] ^= 1;

    // The bad CRC sector comes first but does not use up a drop. The commands for banks 1 and 2
    // are the two dropped, and the one for bank 3 is the first to run.
    ASSERT_EQ(dumper.write(joined({badCrc, busWriteSector(0xFFFF, 1)})), 1024);
    EXPECT_EQ(dumper.bankShown(), -1);
    ASSERT_EQ(dumper.write(joined({busWriteSector(0xFFFF, 2)})), 512);
    EXPECT_EQ(dumper.bankShown(), -1);
    ASSERT_EQ(dumper.write(joined({busWriteSector(0xFFFF, 3)})), 512);
    EXPECT_EQ(dumper.bankShown(), 3);

    EXPECT_EQ(dumper.model.droppedCommands(), 2);
    const emu::SectorStatus expected[] = {emu::SectorStatus::BadCrc, emu::SectorStatus::Dropped,
                                          emu::SectorStatus::Dropped, emu::SectorStatus::Ok};
    ASSERT_EQ(dumper.log.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(dumper.log[i].status, expected[i]) << i;
}

TEST(EmuFaults, FailedCommandWritesAreNotCarriedOut)
{
    emu::DumperConfig config;
    config.failCommandWrites = true;
    SmsDumper dumper(config);
    const Sector sector = busWriteSector(0xFFFF, 6);
    // The writer gets the error and the bank stays put, but the observer still receives the whole
    // sector, marked FailedWrite.
    EXPECT_EQ(dumper.write(joined({sector})), -EIO);
    EXPECT_EQ(dumper.bankShown(), -1);
    EXPECT_EQ(dumper.model.executedCommands(), 0);
    ASSERT_EQ(dumper.log.size(), 1u);
    EXPECT_EQ(dumper.log[0].status, emu::SectorStatus::FailedWrite);
    EXPECT_EQ(dumper.log[0].sector, sector);
}

TEST(EmuFaults, ReadsFromAnOffsetFail)
{
    emu::DumperConfig config;
    config.image = makeMegaDriveImage(1u << 20);
    config.failReadsFromOffset = 0x40000;
    emu::DumperModel model(config);
    std::vector<uint8_t> buffer(131072);
    struct Case {
        uint64_t offset;
        size_t length;
        long expected;
    };
    // A read that crosses the limit fails as a whole instead of coming back short: 0x3FC00 + 2048
    // ends at 0x40400, so the result is -EIO and not the 1024 bytes before the limit.
    const Case cases[] = {
        {0, 131072, 131072},
        {0x20000, 131072, 131072},    // ends right at the failing offset
        {0x3FC00, 1024, 1024},
        {0x3FC00, 2048, -EIO},        // touches it
        {0x40000, 1024, -EIO},
        {0xF0000, 65536, -EIO},
        {0, 8192, 8192},              // earlier offsets keep working
    };
    for (const Case &c : cases)
        EXPECT_EQ(model.readDumpFile(c.offset, buffer.data(), c.length).result, c.expected) << c.offset;
}

TEST(EmuDumpFile, EveryReadAskedForIsObserved)
{
    emu::DumperConfig config;
    config.image = makeMegaDriveImage(0x20000);
    config.failReadsFromOffset = 0x10000;
    emu::DumperModel model(config);
    std::vector<std::pair<uint64_t, size_t>> seen;
    model.setDumpReadObserver([&seen](uint64_t offset, size_t length) { seen.emplace_back(offset, length); });
    std::vector<uint8_t> buffer(8192);
    // Answered, failed and past the end alike.
    const std::vector<std::pair<uint64_t, size_t>> asked = {{0, 8192}, {0x10000, 1024}, {0x40000, 512}, {0x100, 0}};
    // The results are left unchecked on purpose, as only the requests count: same offsets, same
    // lengths, same order.
    for (const auto &[offset, length] : asked)
        model.readDumpFile(offset, buffer.data(), length);
    EXPECT_EQ(seen, asked);
}

TEST(EmuFaults, ReadsAfterACountFailForGood)
{
    emu::DumperConfig config;
    config.image = makeMegaDriveImage(1u << 20);
    config.failAfterReads = 3;
    emu::DumperModel model(config);
    std::vector<uint8_t> buffer(1024);
    // These reads use three offsets, and the failing ones below go back to offset 0, which has
    // just worked. So it is the number of reads that brings the failure, not the place.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(model.readDumpFile(1024u * i, buffer.data(), 1024).result, 1024) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(model.readDumpFile(0, buffer.data(), 1024).result, -EIO) << i;
    // The identity file stays readable: only the cartridge went away.
    EXPECT_EQ(model.readDriverFile(0x8000, buffer.data(), 16), 16u);
}

// One read, and one byte in it, comes back wrong; for a Master System
// cartridge on the data lane, so the client sees it.
TEST(EmuFaults, TheNthReadFlipsOneCartridgeByte)
{
    for (emu::Console console : {emu::Console::MegaDrive, emu::Console::MasterSystem}) {
        emu::DumperConfig config;
        config.console = console;
        config.image = console == emu::Console::MegaDrive ? makeMegaDriveImage(1u << 17) : makeMasterSystemImage(1u << 17);
        config.flipOnRead = 2;
        emu::DumperModel model(config);
        std::vector<uint8_t> truth(4096), read(4096);
        // The reference comes straight from the cartridge window. It does not count as a dump
        // read, so the flip still falls on the second readDumpFile call.
        ASSERT_EQ(model.window().read(0, truth.data(), truth.size()), truth.size());
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(model.readDumpFile(0, read.data(), read.size()).result, 4096);
            // `at` keeps the last difference found, which is the flipped byte's index when
            // `differ` is 1.
            size_t differ = 0, at = 0;
            for (size_t i = 0; i < read.size(); ++i) {
                if (read[i] != truth[i]) {
                    ++differ;
                    at = i;
                }
            }
            EXPECT_EQ(differ, n == 2 ? 1u : 0u) << n;
            if (n == 2 && console == emu::Console::MasterSystem) {
                // Odd offsets carry the cartridge's bytes for this console, the same ones
                // bankShown() compares.
                EXPECT_EQ(at % 2, 1u);
            }
        }
    }
}

TEST(EmuFaults, ThrottlePacesTheLongRunRate)
{
    emu::Throttle throttle(1000000);   // 1 MB/s: 1 ns per byte
    // The times are made up and passed in, so the test never sleeps and the delays can be compared
    // exactly.
    const auto start = emu::Throttle::Clock::time_point{} + std::chrono::seconds(100);
    // Back-to-back reads queue up behind each other.
    EXPECT_EQ(throttle.delayFor(131072, start), nanoseconds(131072000));
    // At 1000000 bytes a second a byte takes 1000 ns, so 131072 bytes take 131072000 ns. The
    // second read is asked for at the same moment and waits for both, 262144000 ns.
    EXPECT_EQ(throttle.delayFor(131072, start), nanoseconds(262144000));
    // A caller that waited as told is due again one transfer later.
    EXPECT_EQ(throttle.delayFor(1000, start + nanoseconds(262144000)), nanoseconds(1000000));
    // Idle time buys no burst afterwards.
    EXPECT_EQ(throttle.delayFor(1000, start + std::chrono::seconds(10)), nanoseconds(1000000));

    // A rate of 0 turns pacing off.
    emu::Throttle unpaced(0);
    EXPECT_EQ(unpaced.delayFor(1u << 20, start), nanoseconds(0));
}

TEST(EmuFaults, ThrottledModelAsksForDelay)
{
    emu::DumperConfig config;
    config.image = makeMegaDriveImage(1u << 20);
    config.bytesPerSecond = 1 << 20;
    emu::DumperModel model(config);
    std::vector<uint8_t> buffer(1u << 18);
    const auto now = emu::Throttle::Clock::now();
    // The data and the delay come back together, and `now` is passed in. 2^18 bytes at 2^20 bytes
    // a second take a quarter of a second, hence exactly 250 ms for a first read.
    const emu::DumpRead read = model.readDumpFile(0, buffer.data(), buffer.size(), now);
    EXPECT_EQ(read.result, 1 << 18);
    EXPECT_EQ(read.delay, milliseconds(250));
}

TEST(EmuDriverFile, IdentityAtBlockOffset)
{
    struct Case {
        std::string identity;
        std::string expected;   // the 16 bytes at 0x8000, NULs as '\0'
    };
    // The explicit length of 16 keeps the two NULs after the 14 characters, since a string built
    // from a bare literal stops at the first NUL.
    const Case cases[] = {
        {"HARIX-EMU-1.00", std::string("HARIX-EMU-1.00\0\0", 16)},
        {"", std::string(16, '\0')},
        {"0123456789ABCDEF", "0123456789ABCDEF"},
        {"0123456789ABCDEFGHIJ", "0123456789ABCDEF"},   // cut to the block
    };
    for (const Case &c : cases) {
        emu::DumperConfig config;
        config.identity = c.identity;
        emu::DumperModel model(config);
        ASSERT_EQ(model.driverFileSize(), 0x8000u + 2048u);
        // Filled with 0xEE beforehand, so the zeros checked below must have been written by the
        // read.
        std::vector<uint8_t> block(2048, 0xEE);
        ASSERT_EQ(model.readDriverFile(0x8000, block.data(), block.size()), 2048u);
        EXPECT_EQ(std::string(block.begin(), block.begin() + 16), c.expected) << c.identity;
        // The other 2032 bytes of the block are zero even for the 20-character identity, whose
        // last four characters must not spill over.
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + 16, block.end()), std::vector<uint8_t>(2032, 0));
    }
}

}  // namespace
