// The cartridges' mapper chips in the emulated dumper: the Mega Drive bus
// that ends at 4 MiB, the Sega 315-5779's pages, the Codemasters mapper's
// banks, and a save RAM that a Mega Drive cartridge powers up with mapped.
// Commands reach the model as CMD.CMD writes, as on the drive.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "emulator/DumperModel.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/ModelCommands.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

constexpr uint32_t kPage = 0x80000;
constexpr uint32_t kBus = 4u << 20;

using Writes = std::vector<std::pair<uint32_t, uint16_t>>;

emu::DumperModel model(emu::Console console, const std::vector<uint8_t> &image, emu::Mapper mapper,
                       int64_t sramBytes = 0, bool ramMapped = false)
{
    emu::DumperConfig config;
    config.console = console;
    config.image = image;
    config.mapper = mapper;
    config.sramBytes = sramBytes;
    config.ramMappedAtPowerOn = ramMapped;
    return emu::DumperModel(config);
}

// Mega Drive writes go to the word at the even byte address; Master System
// ones to the cartridge address.
void send(emu::DumperModel &dumper, emu::Console console, const Writes &writes)
{
    for (const auto &write : writes) {
        const Sector sector = console == emu::Console::MegaDrive ? commandSector(0x0613, write.first, write.second)
                                                                 : busWriteSector(write.first, write.second);
        const uint64_t handle = dumper.openCommandFile(true);
        ASSERT_EQ(dumper.writeCommandFile(handle, 0, sector.data(), sector.size()), 512);
        dumper.releaseCommandFile(handle);
    }
}

std::vector<uint8_t> window(emu::DumperModel &dumper, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length, 0xEE);
    EXPECT_EQ(dumper.readDumpFile(offset, bytes.data(), length).result, static_cast<long>(length));
    return bytes;
}

std::vector<uint8_t> lane(emu::DumperModel &dumper, uint32_t address, uint32_t length)
{
    const std::vector<uint8_t> raw = window(dumper, 2ull * address, 2 * length);
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = raw[2 * i + 1];
    return bytes;
}

std::vector<uint8_t> slice(const std::vector<uint8_t> &image, size_t from, size_t length)
{
    return std::vector<uint8_t>(image.begin() + from, image.begin() + from + length);
}

// Above 4 MiB the Mega Drive's cartridge bus has nothing, mapper or not,
// however large the ROM; below, without a mapper, the ROM as it lies.
TEST(EmuMapperChips, MegaDriveBusEndsAt4MiB)
{
    const std::vector<uint8_t> image = makeMegaDriveImage(5u << 20, 3);
    for (emu::Mapper mapper : {emu::Mapper::None, emu::Mapper::Ssf2}) {
        SCOPED_TRACE(static_cast<int>(mapper));
        emu::DumperModel dumper = model(emu::Console::MegaDrive, image, mapper);
        EXPECT_EQ(window(dumper, kBus - 4096, 4096), slice(image, kBus - 4096, 4096));
        EXPECT_EQ(window(dumper, kBus, 131072), std::vector<uint8_t>(131072, 0xFF));
        EXPECT_EQ(window(dumper, (5u << 20) - 1024, 1024), std::vector<uint8_t>(1024, 0xFF));
        // A read across the end: the ROM up to it, open bus after.
        std::vector<uint8_t> across = slice(image, kBus - 1024, 1024);
        across.resize(2048, 0xFF);
        EXPECT_EQ(window(dumper, kBus - 1024, 2048), across);
    }
}

// 315-5779: the register of slot k (the odd byte 0xA130F1 + 2k, written as
// the word at 0xA130F0 + 2k) selects the page that slot shows; slot 0 keeps
// page 0. The window shows, slot by slot, the pages listed.
TEST(EmuMapperChips, Sega315_5779Pages)
{
    const std::vector<uint8_t> image = makeMegaDriveImage(5u << 20, 4);   // pages 0-9
    struct Case {
        const char *name;
        Writes writes;
        std::vector<uint32_t> pages;   // the pages slots 0-7 select afterwards
    };
    const Case cases[] = {
        {"power-on", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"page 8 into slot 7", {{0xA130FE, 8}}, {0, 1, 2, 3, 4, 5, 6, 8}},
        {"page 9 into slot 1", {{0xA130F2, 9}}, {0, 9, 2, 3, 4, 5, 6, 7}},
        {"the low byte is the register", {{0xA130FE, 0x0508}}, {0, 1, 2, 3, 4, 5, 6, 8}},
        {"back to power-on", {{0xA130FE, 8}, {0xA130F2, 9}, {0xA130FE, 7}, {0xA130F2, 1}}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"slot 0 has no register", {{0xA130F0, 0}, {0xA130EE, 5}}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a page past the ROM mirrors it", {{0xA130FC, 12}}, {0, 1, 2, 3, 4, 5, 12, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::DumperModel dumper = model(emu::Console::MegaDrive, image, emu::Mapper::Ssf2);
        send(dumper, emu::Console::MegaDrive, c.writes);
        for (uint32_t slot = 0; slot < 8; ++slot) {
            // A 5 MiB image mirrors past its end: page p is p mod 10.
            const size_t page = c.pages[slot] % 10;
            EXPECT_EQ(window(dumper, slot * kPage, 4096), slice(image, page * kPage, 4096)) << "slot " << slot;
            EXPECT_EQ(dumper.window().megaDrivePage(slot), c.pages[slot]);
        }
    }
    // Without the chip the registers are nothing: the bus as it is.
    emu::DumperModel plain = model(emu::Console::MegaDrive, image, emu::Mapper::None);
    send(plain, emu::Console::MegaDrive, {{0xA130FE, 8}});
    EXPECT_EQ(window(plain, 7 * kPage, 4096), slice(image, 7 * kPage, 4096));
}

// Codemasters: a write to 0x0000, 0x4000 or 0x8000 selects the bank of slot
// 0, 1 or 2; the Sega mapper's registers do not reach it.
TEST(EmuMapperChips, CodemastersBanks)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(256 * 1024, 6);   // 16 banks
    struct Case {
        const char *name;
        Writes writes;
        std::vector<uint32_t> banks;   // what slots 0-2 show afterwards
    };
    const Case cases[] = {
        {"power-on", {}, {0, 1, 0}},
        {"slot 1", {{0x4000, 5}}, {0, 5, 0}},
        {"slot 2", {{0x8000, 15}}, {0, 1, 15}},
        {"slot 0", {{0x0000, 3}}, {3, 1, 0}},
        {"0xFFFC-0xFFFF do not reach it", {{0xFFFF, 4}, {0xFFFE, 6}, {0xFFFD, 7}, {0xFFFC, 8}}, {0, 1, 0}},
        {"beside a register: nothing", {{0x4001, 9}, {0x7FFF, 9}, {0x2000, 9}}, {0, 1, 0}},
        {"past the last bank wraps", {{0x4000, 17}}, {0, 1, 0}},
        {"back to power-on", {{0x0000, 2}, {0x4000, 3}, {0x8000, 4}, {0x0000, 0}, {0x4000, 1}, {0x8000, 0}}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::DumperModel dumper = model(emu::Console::MasterSystem, image, emu::Mapper::Codemasters);
        send(dumper, emu::Console::MasterSystem, c.writes);
        for (uint32_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(lane(dumper, slot * kBank, kBank), slice(image, c.banks[slot] * kBank, kBank)) << "slot " << slot;
            EXPECT_EQ(dumper.window().codemastersBank(slot), c.banks[slot]);
        }
    }
}

// A cartridge that powers up with its save RAM mapped (bit 0 of 0xA130F1
// set) shows the RAM over its ROM above 2 MiB until 0 is written there.
TEST(EmuMapperChips, SaveRamMappedAtPowerOn)
{
    std::vector<uint8_t> image = makeMegaDriveImage(4u << 20, 5);
    ASSERT_TRUE(setMegaDriveRamField(image, 0xF8, 0x200001, 0x203FFF));
    emu::DumperModel dumper = model(emu::Console::MegaDrive, image, emu::Mapper::None, 8192, true);
    EXPECT_EQ(dumper.window().megaDriveRamRegister(), 1);
    const std::vector<uint8_t> mapped = window(dumper, 0x200000, 4096);
    EXPECT_NE(mapped, slice(image, 0x200000, 4096));
    EXPECT_EQ(mapped[0], 0xFF);   // the even lane, beside the RAM, is not driven
    send(dumper, emu::Console::MegaDrive, {{0xA130F0, 0}});
    EXPECT_EQ(window(dumper, 0x200000, 4096), slice(image, 0x200000, 4096));
}

}  // namespace
