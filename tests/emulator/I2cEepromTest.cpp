// The emulated serial EEPROM: the chip on its two lines (addressing, pages,
// sequential reads, the write cycle, bit order), and the chip wired into a
// Mega Drive cartridge's window on each of the four wirings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/CartridgeWindow.h"
#include "emulator/DumperModel.h"
#include "emulator/I2cEeprom.h"
#include "tests/emulator/I2cLines.h"
#include "tests/emulator/TempFile.h"

namespace {

using Addressing = emu::EepromKind::Addressing;
using Clock = emu::I2cEeprom::Clock;

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 29 + 7 + (i >> 8));
    return bytes;
}

// A chip whose bytes start as pattern(), kept in a temporary file.
struct Chip {
    TempFile file;
    emu::I2cEeprom chip;
    Clock::time_point now{};   // the time the lines change at
    int64_t busWrites = 0;
    I2cLines lines;

    Chip(size_t size, emu::WriteCycle cycle = {})
        : chip(*emu::eepromKindOfSize(size), storage(file, size), cycle),
          lines(
              [this](bool scl, bool sda) {
                  chip.drive(scl, sda, now);
                  ++busWrites;
              },
              [this] { return chip.sda(); })
    {
    }

    static emu::SaveRam storage(const TempFile &file, size_t size)
    {
        file.write(pattern(size));
        return emu::SaveRam(size, file.path());
    }

    bool lsb() const { return chip.kind().lsbFirst; }

    // START and the bytes that address `address` for a write (R/W = 0) or
    // a read (1); false when the chip left one unacknowledged.
    bool select(size_t address, bool read)
    {
        const emu::EepromKind &kind = chip.kind();
        lines.start();
        if (kind.addressing == Addressing::SevenBit)
            return lines.send(static_cast<uint8_t>((address & 0x7F) | (read ? 0x80 : 0)), true);
        const uint8_t block = kind.addressing == Addressing::OneByte ? static_cast<uint8_t>((address >> 8) & 7) : 0;
        const uint8_t device = static_cast<uint8_t>(0xA0 | block << 1);
        if (read)
            return lines.send(static_cast<uint8_t>(device | 1));
        if (!lines.send(device))
            return false;
        if (kind.addressing == Addressing::TwoBytes && !lines.send(static_cast<uint8_t>(address >> 8)))
            return false;
        return lines.send(static_cast<uint8_t>(address));
    }

    // A random read of `count` bytes from `address`.
    std::vector<uint8_t> read(size_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        bool ready = chip.kind().addressing == Addressing::SevenBit ? select(address, true) : select(address, false);
        if (ready && chip.kind().addressing != Addressing::SevenBit) {
            // A repeated START and the same device select, R/W = 1.
            const bool blocks = chip.kind().addressing == Addressing::OneByte;
            lines.start();
            ready = lines.send(static_cast<uint8_t>(0xA1 | (blocks ? ((address >> 8) & 7) << 1 : 0)));
        }
        for (size_t i = 0; ready && i < count; ++i)
            bytes.push_back(lines.take(i + 1 < count, lsb()));
        lines.stop();
        return bytes;
    }

    // Bytes sent after one write select, then STOP; false when one was not
    // acknowledged.
    bool write(size_t address, const std::vector<uint8_t> &bytes, bool stop = true)
    {
        bool acked = select(address, false);
        for (uint8_t byte : bytes)
            acked = acked && lines.send(byte, lsb());
        if (stop)
            lines.stop();
        return acked;
    }
};

const size_t kSizes[] = {128, 256, 512, 1024, 2048, 4096, 8192};

}  // namespace

TEST(EmuEeprom, KindsBySize)
{
    struct Case {
        size_t bytes;
        const char *name;
        Addressing addressing;
        size_t page;
        bool lsbFirst;
    };
    const Case cases[] = {
        {128, "X24C01", Addressing::SevenBit, 4, true},  {256, "24C02", Addressing::OneByte, 8, false},
        {512, "24C04", Addressing::OneByte, 16, false},  {1024, "24C08", Addressing::OneByte, 16, false},
        {2048, "24C16", Addressing::OneByte, 16, false}, {4096, "24C32", Addressing::TwoBytes, 32, false},
        {8192, "24C64", Addressing::TwoBytes, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const emu::EepromKind *kind = emu::eepromKindOfSize(c.bytes);
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->name, c.name);
        EXPECT_EQ(kind->addressing, c.addressing);
        EXPECT_EQ(kind->pageBytes, c.page);
        EXPECT_EQ(kind->lsbFirst, c.lsbFirst);
    }
    for (size_t none : {0, 64, 100, 16384})
        EXPECT_EQ(emu::eepromKindOfSize(none), nullptr) << none;
}

// Random reads anywhere, running on past the chip's end to its start.
TEST(EmuEeprom, RandomAndSequentialReadsWrapAtTheEnd)
{
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        Chip chip(size);
        const std::vector<uint8_t> bytes = pattern(size);
        EXPECT_EQ(chip.read(size / 2 + 3, 4), std::vector<uint8_t>(bytes.begin() + size / 2 + 3,
                                                                     bytes.begin() + size / 2 + 7));
        EXPECT_EQ(chip.read(size - 2, 4), (std::vector<uint8_t>{bytes[size - 2], bytes[size - 1], bytes[0], bytes[1]}));
        EXPECT_TRUE(chip.chip.idle());
        EXPECT_EQ(chip.chip.lastCondition(), emu::I2cEeprom::Condition::Stop);
    }
}

// A write stays in its page: past the page's end it wraps to its start.
// The page is written at STOP, into the file at once.
TEST(EmuEeprom, PagesWrapAndAreWrittenAtStop)
{
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        Chip chip(size);
        const size_t page = chip.chip.kind().pageBytes;
        const size_t from = size - page + 1;   // one byte into the last page
        std::vector<uint8_t> data(page + 2);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0xC0 + i);
        ASSERT_TRUE(chip.write(from, data));
        std::vector<uint8_t> expected = pattern(size);
        for (size_t i = 0; i < data.size(); ++i)
            expected[size - page + (1 + i) % page] = data[i];
        EXPECT_EQ(chip.chip.storage().bytes(), expected);
        EXPECT_EQ(chip.file.bytes(), expected);
        EXPECT_EQ(chip.chip.pagesWritten(), 1);
    }
}

// A START before the STOP drops what the page took.
TEST(EmuEeprom, StartBeforeStopWritesNothing)
{
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        Chip chip(size);
        ASSERT_TRUE(chip.write(8, {1, 2, 3}, false));
        chip.lines.start();
        chip.lines.stop();
        EXPECT_EQ(chip.chip.storage().bytes(), pattern(size));
        EXPECT_EQ(chip.chip.pagesWritten(), 0);
    }
}

// After a page's STOP the chip acknowledges no device select until its
// write cycle has passed: as many bus writes and as long as it was given.
TEST(EmuEeprom, BusyThroughTheWriteCycle)
{
    struct Case {
        const char *name;
        emu::WriteCycle cycle;
    };
    const Case cases[] = {
        {"bus writes", {200, std::chrono::nanoseconds(0)}},
        {"time", {0, std::chrono::milliseconds(5)}},
        {"both", {200, std::chrono::milliseconds(5)}},
    };
    const auto poll = std::chrono::microseconds(250);
    for (size_t size : {size_t{128}, size_t{256}, size_t{8192}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(size) + ", " + c.name);
            Chip chip(size, c.cycle);
            ASSERT_TRUE(chip.write(0, {0x11}));
            const int64_t stopped = chip.busWrites;
            const Clock::time_point written = chip.now;
            int polls = 0;
            int64_t lastSelect = stopped;
            for (;;) {
                lastSelect = chip.busWrites;
                if (chip.select(0, false) || ++polls == 1000)
                    break;
                chip.now += poll;
            }
            chip.lines.stop();
            ASSERT_LT(polls, 1000);
            EXPECT_EQ(chip.chip.busySelects(), polls);
            // Acknowledged by the first select that ends past the cycle.
            const int64_t selectEnds = chip.busWrites - 1;   // the STOP's writes left out
            if (c.cycle.busWrites > 0) {
                EXPECT_GE(selectEnds - stopped, c.cycle.busWrites);
            }
            if (c.cycle.time.count() > 0) {
                EXPECT_GE(chip.now - written, c.cycle.time);
            }
            EXPECT_TRUE(lastSelect - stopped < c.cycle.busWrites || chip.now - poll - written < c.cycle.time)
                << "the select before was still in the cycle";
            EXPECT_FALSE(chip.chip.busy(chip.now));
            EXPECT_EQ(chip.chip.storage().read(0), 0x11);
            EXPECT_EQ(chip.chip.pagesWritten(), 1) << "a select and a STOP write nothing";
        }
    }
}

// The X24C01 takes its address and data LSB first; the others MSB first.
TEST(EmuEeprom, BitOrder)
{
    Chip x24c01(128);
    ASSERT_TRUE(x24c01.write(0x05, {0x01}));   // address bits 1010000, data 10000000 as sent
    EXPECT_EQ(x24c01.chip.storage().read(0x05), 0x01);
    EXPECT_EQ(x24c01.chip.storage().read(0x50), pattern(128)[0x50]);

    Chip c02(256);
    ASSERT_TRUE(c02.write(0x05, {0x01}));
    EXPECT_EQ(c02.chip.storage().read(0x05), 0x01);
    EXPECT_EQ(c02.read(0x05, 1), std::vector<uint8_t>{0x01});
}

// A device select answers only with 1010 and, beside the block bits the
// chip's size uses, the chip-select bits at 0.
TEST(EmuEeprom, DeviceSelectBits)
{
    struct Case {
        size_t size;
        uint8_t select;
        bool acked;
    };
    const Case cases[] = {
        {256, 0xA0, true},   {256, 0xA1, true},   {256, 0xA2, false}, {256, 0xB0, false},
        {512, 0xA2, true},   {512, 0xA4, false},  {1024, 0xA6, true}, {1024, 0xA8, false},
        {2048, 0xAE, true},  {2048, 0xAF, true},  {4096, 0xA0, true}, {4096, 0xA2, false},
        {8192, 0xA1, true},  {8192, 0xAE, false}, {8192, 0x50, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.select));
        Chip chip(c.size);
        chip.lines.start();
        EXPECT_EQ(chip.lines.send(c.select), c.acked);
        if (c.acked && (c.select & 1))
            chip.lines.take(false);   // a read ends with a byte left unacknowledged
        chip.lines.stop();
        EXPECT_TRUE(chip.chip.idle());
    }
}

// The 24C16's block bits are the address's bits 8-10; the 24C64's two
// address bytes reach all of it.
TEST(EmuEeprom, HighAddressBits)
{
    for (size_t size : {size_t{512}, size_t{1024}, size_t{2048}, size_t{4096}, size_t{8192}}) {
        SCOPED_TRACE(size);
        Chip chip(size);
        const size_t address = size - 3;
        ASSERT_TRUE(chip.write(address, {0x42}));
        EXPECT_EQ(chip.chip.storage().read(address), 0x42);
        EXPECT_EQ(chip.chip.storage().read(address & 0xFF), pattern(size)[address & 0xFF]);
    }
}

// In the window: a bus write at the word of the lines drives them, and
// the byte where SDA shows has the data line in its bit, the ROM's bits
// around it.
TEST(EmuEeprom, WiredIntoTheWindow)
{
    struct Case {
        const char *name;
        emu::EepromWiring wiring;
        uint32_t word;
        uint16_t sclMask, sdaMask;
        uint32_t sdaIn;
        uint8_t inMask;
    };
    const Case cases[] = {
        {"sega", emu::EepromWiring::Sega, 0x200000, 0x0002, 0x0001, 0x200001, 0x01},
        {"acclaim", emu::EepromWiring::Acclaim, 0x200000, 0x0100, 0x0001, 0x200001, 0x01},
        {"ea", emu::EepromWiring::Ea, 0x200000, 0x0040, 0x0080, 0x200001, 0x80},
        {"codemasters", emu::EepromWiring::Codemasters, 0x300000, 0x0200, 0x0100, 0x380001, 0x80},
    };
    std::vector<uint8_t> rom(1 << 20);
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<uint8_t>(i * 13 + 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        ASSERT_TRUE(file.write(pattern(128)));
        emu::I2cEeprom chip(*emu::eepromKindOfSize(128), emu::SaveRam(128, file.path()), {});
        emu::CartridgeWindow window(emu::Console::MegaDrive, rom, false, emu::SaveRam(),
                                    emu::CartridgeEeprom(c.wiring, std::move(chip)));
        const emu::I2cEeprom &eeprom = *window.eeprom().chip();
        auto set = [&](bool scl, bool sda) {
            window.busWrite(c.word / 2, static_cast<uint16_t>((scl ? c.sclMask : 0) | (sda ? c.sdaMask : 0)));
        };
        auto shown = [&] {
            uint8_t block[1024];
            EXPECT_EQ(window.read(c.sdaIn & ~0x3FFu, block, sizeof block), sizeof block);
            const uint8_t byte = block[c.sdaIn & 0x3FF];
            EXPECT_EQ(byte & ~c.inMask, rom[c.sdaIn % rom.size()] & ~c.inMask) << "the ROM's bits around it";
            EXPECT_EQ(window.megaDriveByte(c.sdaIn), byte);
            return (byte & c.inMask) != 0;
        };
        EXPECT_TRUE(shown());
        set(true, false);   // SDA falls while SCL is high: START
        EXPECT_EQ(eeprom.lastCondition(), emu::I2cEeprom::Condition::Start);
        EXPECT_FALSE(shown());
        set(true, true);
        EXPECT_EQ(eeprom.lastCondition(), emu::I2cEeprom::Condition::Stop);
        EXPECT_TRUE(shown());
        // A whole read through the window's bus writes and reads.
        I2cLines lines(set, shown);
        lines.start();
        ASSERT_TRUE(lines.send(0x80 | 0x10, true));   // read from 0x10
        EXPECT_EQ(lines.take(true, true), pattern(128)[0x10]);
        EXPECT_EQ(lines.take(false, true), pattern(128)[0x11]);
        lines.stop();
        // Writes at other words, and the other bits of the word, drive nothing.
        lines.start();
        window.busWrite(0x210000 / 2, 0);
        window.busWrite(c.word / 2, static_cast<uint16_t>(~(c.sclMask | c.sdaMask)));
        EXPECT_EQ(eeprom.lastCondition(), emu::I2cEeprom::Condition::Start);
        EXPECT_FALSE(eeprom.scl());
        lines.stop();
        EXPECT_TRUE(eeprom.idle());
    }
}

// A Master System cartridge has no EEPROM, nor does a chip size none has.
TEST(EmuEeprom, ModelRefusesWhatNoCartridgeHas)
{
    emu::DumperConfig sms;
    sms.console = emu::Console::MasterSystem;
    sms.image.assign(0x8000, 0);
    sms.eeprom = emu::EepromWiring::Sega;
    sms.eepromBytes = 128;
    EXPECT_NE(emu::DumperModel(sms).saveRamError().find("Mega Drive"), std::string::npos);

    emu::DumperConfig odd;
    odd.image.assign(0x8000, 0);
    odd.eeprom = emu::EepromWiring::Ea;
    odd.eepromBytes = 300;
    EXPECT_NE(emu::DumperModel(odd).saveRamError().find("300"), std::string::npos);

    emu::DumperConfig fine = odd;
    fine.eepromBytes = 2048;
    const emu::DumperModel model(fine);
    EXPECT_EQ(model.saveRamError(), "");
    ASSERT_TRUE(model.window().eeprom().present());
    EXPECT_EQ(model.window().eeprom().chip()->kind().bytes, 2048u);
    EXPECT_FALSE(model.window().saveRam().present()) << "the EEPROM is no RAM on the bus";
}
