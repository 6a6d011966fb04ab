// What DUMP.ROM presents: Mega Drive linear window, Master System byte lanes
// and paging. Commands reach the model as CMD.CMD writes, as on the drive.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/DumperModel.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/ModelCommands.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

emu::DumperModel smsModel(const std::vector<uint8_t> &image, bool openBusPastImage = false)
{
    emu::DumperConfig config;
    config.console = emu::Console::MasterSystem;
    config.image = image;
    config.openBusPastImage = openBusPastImage;
    return emu::DumperModel(config);
}

// Cartridge bytes at addresses [address, address + length) through the byte
// lane: file offset 2A + 1; also checks that the other lane never equals it.
std::vector<uint8_t> readLane(emu::DumperModel &model, uint32_t address, uint32_t length)
{
    std::vector<uint8_t> raw(2 * length);
    const emu::DumpRead read = model.readDumpFile(2ull * address, raw.data(), raw.size());
    EXPECT_EQ(read.result, static_cast<long>(raw.size()));
    std::vector<uint8_t> lane(length);
    for (uint32_t i = 0; i < length; ++i) {
        lane[i] = raw[2 * i + 1];
        EXPECT_NE(raw[2 * i], raw[2 * i + 1]) << "lanes equal at address " << address + i;
        if (raw[2 * i] == raw[2 * i + 1])
            break;
    }
    return lane;
}

std::vector<uint8_t> romBytes(const std::vector<uint8_t> &image, size_t from, size_t length)
{
    return std::vector<uint8_t>(image.begin() + from, image.begin() + from + length);
}

// Linear below 4 MiB, where the cartridge bus ends; open bus (0xFF) above.
TEST(EmuMegaDriveWindow, LinearAtAlignedOffsets)
{
    const std::vector<uint8_t> image = makeMegaDriveImage(5u << 20, 7);
    emu::DumperConfig config;
    config.image = image;
    emu::DumperModel model(config);
    ASSERT_EQ(model.dumpFileSize(), image.size());

    struct Case {
        uint64_t offset;
        size_t length;
        long expected;
    };
    const Case cases[] = {
        {0, 8192, 8192},
        {1024, 1024, 1024},
        {131072, 131072, 131072},
        {(4u << 20) - 131072, 131072, 131072},
        {(5u << 20) - 131072, 131072, 131072},
        {(5u << 20) - 1024, 4096, 1024},   // clipped at the end of the window
        {5u << 20, 1024, 0},               // at the end: nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> got(c.length, 0xEE);
        const emu::DumpRead read = model.readDumpFile(c.offset, got.data(), got.size());
        ASSERT_EQ(read.result, c.expected);
        got.resize(static_cast<size_t>(read.result));
        if (c.offset >= (4u << 20))
            EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 0xFF));
        else
            EXPECT_EQ(got, romBytes(image, static_cast<size_t>(c.offset), got.size()));
    }
}

TEST(EmuMasterSystemWindow, UnpagedWindowShowsRomOnOddLane)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(128 * 1024, 3);
    emu::DumperModel model = smsModel(image);
    ASSERT_EQ(model.dumpFileSize(), 0x18000u);
    EXPECT_EQ(readLane(model, 0, 0xC000), romBytes(image, 0, 0xC000));

    // Beyond 0xBFFF there is nothing.
    uint8_t byte = 0;
    EXPECT_EQ(model.readDumpFile(0x18000, &byte, 1).result, 0);
}

TEST(EmuMasterSystemWindow, PagingEffects)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(256 * 1024, 5);   // 16 banks
    struct Case {
        const char *name;
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        size_t romOffsetAt4000;   // what 0x4000..0x7FFF shows afterwards
    };
    const Case cases[] = {
        {"no command", {}, 0x4000},
        {"0xFFFD and 0xFFFE alone change nothing", {{0xFFFD, 0}, {0xFFFE, 0}}, 0x4000},
        {"identification sequence", {{0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}}, 0},
        {"bank 1", {{0xFFFF, 1}}, 1 * kBank},
        {"bank 5", {{0xFFFF, 5}}, 5 * kBank},
        {"bank 15, the last", {{0xFFFF, 15}}, 15 * kBank},
        {"last write wins", {{0xFFFF, 9}, {0xFFFF, 2}}, 2 * kBank},
        {"beyond the image wraps", {{0xFFFF, 17}}, 1 * kBank},
        {"other addresses ignored", {{0xFFFF, 4}, {0x1234, 7}, {0xFFFE, 3}}, 4 * kBank},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::DumperModel model = smsModel(image);
        for (const auto &write : c.writes)
            sendCommand(model, busWriteSector(write.first, write.second));
        EXPECT_EQ(readLane(model, 0x4000, kBank), romBytes(image, c.romOffsetAt4000, kBank));
        // The slots around the paged one keep showing the unpaged ROM.
        EXPECT_EQ(readLane(model, 0x0000, kBank), romBytes(image, 0, kBank));
        EXPECT_EQ(readLane(model, 0x8000, kBank), romBytes(image, 0x8000, kBank));
    }
}

// The identification read: 8192 bytes at 0x4000 after the four writes are
// the first 8192 bytes of the ROM.
TEST(EmuMasterSystemWindow, IdentificationReadShowsFirst8k)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(64 * 1024, 9);
    emu::DumperModel model = smsModel(image);
    for (uint32_t address : {0xFFFDu, 0xFFFEu, 0xFFFFu, 0xFFFFu})
        sendCommand(model, busWriteSector(address, 0));
    EXPECT_EQ(readLane(model, 0x4000, 8192), romBytes(image, 0, 8192));
}

// Images smaller than the window mirror through it.
TEST(EmuMasterSystemWindow, SmallImageMirrors)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(32 * 1024, 2);
    emu::DumperModel model = smsModel(image);
    EXPECT_EQ(readLane(model, 0x8000, 0x4000), romBytes(image, 0, 0x4000));
    sendCommand(model, busWriteSector(0xFFFF, 3));   // 2 banks: bank 3 is bank 1
    EXPECT_EQ(readLane(model, 0x4000, 0x4000), romBytes(image, 0x4000, 0x4000));
}

// A window without a mirror: past the image, and in banks past it, 0xFF.
TEST(EmuMasterSystemWindow, OpenBusPastTheImage)
{
    const std::vector<uint8_t> image = makeMasterSystemImage(32 * 1024, 2);
    emu::DumperModel model = smsModel(image, true);
    EXPECT_EQ(readLane(model, 0x8000, 0x4000), std::vector<uint8_t>(0x4000, 0xFF));
    sendCommand(model, busWriteSector(0xFFFF, 3));
    EXPECT_EQ(readLane(model, 0x4000, 0x4000), std::vector<uint8_t>(0x4000, 0xFF));
    sendCommand(model, busWriteSector(0xFFFF, 1));   // banks of the image page in as ever
    EXPECT_EQ(readLane(model, 0x4000, 0x4000), romBytes(image, 0x4000, 0x4000));
}

}  // namespace
