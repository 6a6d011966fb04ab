// The cartridge's save RAM in the emulated dumper: its file, where a Mega
// Drive header wires it, and what DUMP.ROM shows and bus writes change on
// both consoles. Commands reach the model as CMD.CMD writes, as on the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/DumperModel.h"
#include "emulator/MegaDriveRamWiring.h"
#include "emulator/SaveRam.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/ModelCommands.h"
#include "tests/emulator/SectorBuilder.h"
#include "tests/emulator/TempFile.h"

namespace {

using Lanes = emu::MegaDriveRamWiring::Lanes;

// RAM contents unlike the ROM, 0xFF and each other: the two 16 KiB halves
// of a 32 KiB RAM differ at every byte.
std::vector<uint8_t> ramPattern(size_t size)
{
    // Bits 24 to 31 of the product are kept, mixed with the number of the 256-byte page and 0x5A.
    // Byte 0 is 0x5A; byte 1 is 0x9E ^ 0x5A = 0xC4. The result depends on the index alone, so two
    // calls agree on their common length, and tests can rebuild the expected bytes at will.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 24 ^ (i >> 8) ^ 0x5A);
    return bytes;
}

// ---- The RAM and its file -------------------------------------------------

TEST(EmuSaveRam, FileHoldsTheContentsAtStartAndAfterEveryWrite)
{
    struct Case {
        const char *name;
        // Absent and empty differ: std::nullopt leaves no file at the path, while an empty vector
        // gives a file of zero bytes.
        std::optional<std::vector<uint8_t>> fileBefore;   // none: no file
        size_t size;
        std::vector<uint8_t> contents;                     // the RAM at start
        // Kept apart from `contents` because a file longer than the RAM stays longer: 20 bytes on
        // disk, the first 12 in the RAM.
        std::vector<uint8_t> fileAfterStart;
    };
    const std::vector<uint8_t> ff12(12, 0xFF);
    const std::vector<uint8_t> long20 = ramPattern(20);
    const Case cases[] = {
        {"missing file: all 0xFF, created whole", std::nullopt, 12, ff12, ff12},
        {"empty file", std::vector<uint8_t>{}, 12, ff12, ff12},
        {"shorter file: the rest 0xFF",
         std::vector<uint8_t>{1, 2, 3},
         12,
         {1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"exact file", ramPattern(12), 12, ramPattern(12), ramPattern(12)},
        {"longer file: its tail left alone", long20, 12, std::vector<uint8_t>(long20.begin(), long20.begin() + 12),
         long20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file must be in its starting state before the SaveRam is built, since the
        // constructor is what loads, pads or creates it.
        TempFile file(c.fileBefore ? TempFile::Empty : TempFile::Missing);
        if (c.fileBefore) {
            ASSERT_TRUE(file.write(*c.fileBefore));
        }
        emu::SaveRam ram(c.size, file.path());
        EXPECT_EQ(ram.error(), "");
        EXPECT_TRUE(ram.present());
        EXPECT_EQ(ram.bytes(), c.contents);
        // Checked before any write, so the padding or creation must come from the constructor
        // itself.
        EXPECT_EQ(file.bytes(), c.fileAfterStart);

        // Every write reaches the file before write() returns; indexes wrap.
        std::vector<uint8_t> expected = c.fileAfterStart;
        // Index 17 wraps to 17 % 12 = 5, so 0x33 lands on byte 5 and the last pair then overwrites
        // it with 0x44. Indexes 0 and 11 are the two ends of the RAM.
        const std::pair<uint64_t, uint8_t> writes[] = {{0, 0x11}, {11, 0x22}, {12 + 5, 0x33}, {5, 0x44}};
        for (const auto &[index, value] : writes) {
            ram.write(index, value);
            // `expected` began as the whole file, so in the 20-byte case bytes 12 to 19 must also
            // survive every write; the modulo keeps changes within the first 12.
            expected[index % c.size] = value;
            // Compared while `ram` is still alive: data flushed only by its destructor would fail
            // here.
            EXPECT_EQ(file.bytes(), expected) << "after writing " << index;
            EXPECT_EQ(ram.read(index), value);
        }
    }
}

// A SaveRam that cannot use its file reports an error but still works as RAM filled with 0xFF. An
// empty path is a plain choice of memory only and gives no error.
TEST(EmuSaveRam, WithoutAFileOrWithABadOneItLivesInMemory)
{
    struct Case {
        const char *name;
        std::string path;
        // Whether error() must hold a text; the wording itself is not checked, only printed on
        // failure.
        bool error;
    };
    const Case cases[] = {
        {"no file", "", false},
        {"a folder that does not exist", "/nonexistent/harix/sram.bin", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::SaveRam ram(8, c.path);
        EXPECT_EQ(!ram.error().empty(), c.error) << ram.error();
        EXPECT_EQ(ram.bytes(), std::vector<uint8_t>(8, 0xFF));
        ram.write(3, 0x42);
        EXPECT_EQ(ram.read(3), 0x42);
    }
    // Default construction means no RAM at all, unlike the case above of RAM without a file. Its
    // size is 0, so an index cannot be wrapped by a modulo here; reads must give 0xFF without one.
    emu::SaveRam none;
    EXPECT_FALSE(none.present());
    EXPECT_EQ(none.read(0), 0xFF);
    none.write(0, 1);   // nowhere to go, and no crash
    EXPECT_EQ(none.size(), 0u);
}

// ---- Mega Drive: where the header wires the RAM ---------------------------

TEST(EmuMegaDriveRamWiring, HeaderFieldDecides)
{
    struct Field {
        // `second` is the byte the test puts at 0x1B3 of the image, next to the type; the EEPROM
        // cases give it as both 0x20 and 0x40.
        uint8_t type, second;
        uint32_t first, last;
    };
    struct Case {
        const char *name;
        size_t imageSize;
        std::optional<Field> field;
        size_t ramBytes;
        Lanes lanes;
        // Compared only when `lanes` is not None; the zeros in the None rows are fillers.
        uint32_t first, last;
    };
    // Without a field the range follows from the RAM's size, one byte at every second address:
    // 0x2000 bytes end at 0x200001 + 2 * 0x1FFF = 0x203FFF, and 0x8000 bytes at 0x20FFFF. The
    // 0x100-byte image ends before offset 0x1B3, so it must be treated as having no field. A field
    // that is present but unusable gives no RAM rather than this default.
    const Case cases[] = {
        {"no field: odd bytes from 0x200001", 0x100000, std::nullopt, 0x2000, Lanes::Odd, 0x200001, 0x203FFF},
        {"no field, 32 KiB", 0x100000, std::nullopt, 0x8000, Lanes::Odd, 0x200001, 0x20FFFF},
        {"no field, no RAM", 0x100000, std::nullopt, 0, Lanes::None, 0, 0},
        {"image too short for a header", 0x100, std::nullopt, 0x2000, Lanes::Odd, 0x200001, 0x203FFF},
        {"F8: odd", 0x100000, Field{0xF8, 0x20, 0x200001, 0x203FFF}, 0x2000, Lanes::Odd, 0x200001, 0x203FFF},
        {"B8: odd, volatile", 0x100000, Field{0xB8, 0x20, 0x200001, 0x203FFF}, 0x2000, Lanes::Odd, 0x200001, 0x203FFF},
        {"F0: even", 0x100000, Field{0xF0, 0x20, 0x200000, 0x203FFE}, 0x2000, Lanes::Even, 0x200000, 0x203FFE},
        {"E0: both", 0x100000, Field{0xE0, 0x20, 0x200000, 0x203FFF}, 0x4000, Lanes::Both, 0x200000, 0x203FFF},
        {"another range", 0x100000, Field{0xF8, 0x20, 0x3F0001, 0x3FFFFF}, 0x8000, Lanes::Odd, 0x3F0001, 0x3FFFFF},
        {"E8 0x40: an EEPROM", 0x100000, Field{0xE8, 0x40, 0x200001, 0x200001}, 0x2000, Lanes::None, 0, 0},
        {"E8 0x20: an EEPROM", 0x100000, Field{0xE8, 0x20, 0x200001, 0x200001}, 0x2000, Lanes::None, 0, 0},
        {"unknown type", 0x100000, Field{0xA0, 0x20, 0x200001, 0x203FFF}, 0x2000, Lanes::None, 0, 0},
        {"field but no RAM", 0x100000, Field{0xF8, 0x20, 0x200001, 0x203FFF}, 0, Lanes::None, 0, 0},
        {"last before first", 0x100000, Field{0xF8, 0x20, 0x203FFF, 0x200001}, 0x2000, Lanes::None, 0, 0},
        {"past the bus", 0x100000, Field{0xF8, 0x20, 0x200001, 0x1000001}, 0x2000, Lanes::None, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = makeMegaDriveImage(c.imageSize, 3);
        if (c.field) {
            ASSERT_TRUE(setMegaDriveRamField(image, c.field->type, c.field->first, c.field->last));
            // Set after the helper has filled in the field, so the case's own value is the one
            // that stands.
            image[0x1B3] = c.field->second;
        }
        const emu::MegaDriveRamWiring wiring = emu::megaDriveRamWiring(image, c.ramBytes);
        EXPECT_EQ(wiring.lanes, c.lanes);
        if (c.lanes != Lanes::None) {
            EXPECT_EQ(wiring.first, c.first);
            EXPECT_EQ(wiring.last, c.last);
        }
    }
}

TEST(EmuMegaDriveRamWiring, AddressesToRamBytes)
{
    struct Probe {
        uint64_t address;
        bool answers;
        // The RAM byte behind the address; looked at only when `answers` is true.
        uint64_t index;
    };
    struct Case {
        const char *name;
        emu::MegaDriveRamWiring wiring;
        std::vector<Probe> probes;
    };
    // On one lane the index moves by one for every two addresses: 0x203FFF gives (0x203FFF -
    // 0x200001) / 2 = 0x1FFF. On both lanes it is the plain distance from `first`, here 0x3FFF. An
    // odd-lane range that starts at the even 0x200000 must still give index 0 to 0x200001, its
    // first odd byte.
    const Case cases[] = {
        {"odd",
         {Lanes::Odd, 0x200001, 0x203FFF},
         {{0x200000, false, 0}, {0x200001, true, 0}, {0x200002, false, 0}, {0x200003, true, 1},
          {0x203FFF, true, 0x1FFF}, {0x204001, false, 0}, {0x1FFFFF, false, 0}}},
        {"odd, range given from the even byte",
         {Lanes::Odd, 0x200000, 0x203FFF},
         {{0x200000, false, 0}, {0x200001, true, 0}, {0x200003, true, 1}}},
        {"even",
         {Lanes::Even, 0x200000, 0x203FFE},
         {{0x200000, true, 0}, {0x200001, false, 0}, {0x200002, true, 1}, {0x203FFE, true, 0x1FFF},
          {0x203FFF, false, 0}, {0x204000, false, 0}}},
        {"both",
         {Lanes::Both, 0x200000, 0x203FFF},
         {{0x1FFFFF, false, 0}, {0x200000, true, 0}, {0x200001, true, 1}, {0x203FFF, true, 0x3FFF},
          {0x204000, false, 0}}},
        {"none", {Lanes::None, 0x200001, 0x203FFF}, {{0x200001, false, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Probe &p : c.probes) {
            EXPECT_EQ(c.wiring.answersAt(p.address), p.answers) << std::hex << p.address;
            // ramIndex() is asked only for addresses the RAM answers at; this test sets no rule
            // for the others.
            if (p.answers) {
                EXPECT_EQ(c.wiring.ramIndex(p.address), p.index) << std::hex << p.address;
            }
        }
    }
}

// ---- Master System: the Sega mapper's RAM control at 0xFFFC ----------------

// A Master System dumper of a 128 KiB cartridge whose save RAM starts as
// `ramPattern` (no RAM for 0 bytes), in a file of its own.
struct SmsWithRam {
    explicit SmsWithRam(size_t ramBytes)
        : image(makeMasterSystemImage(128 * 1024, 13)), ram(ramPattern(ramBytes)), model(config(ramBytes))
    {
        // The observer holds `this`, so the fixture must stay where it was built and not be copied
        // or moved. It counts sectors accepted as Ok, whether or not they changed a byte.
        model.setSectorObserver([this](emu::SectorStatus status, const uint8_t *) {
            received += status == emu::SectorStatus::Ok;
        });
    }

    // Runs while `model` is being initialised, and reads `file`, `image` and `ram`, which must be
    // complete by then.
    emu::DumperConfig config(size_t ramBytes)
    {
        // The pattern goes to disk first, as the model's RAM takes its starting contents from this
        // file.
        file.write(ram);
        emu::DumperConfig c;
        c.console = emu::Console::MasterSystem;
        c.image = image;
        c.sramBytes = static_cast<int64_t>(ramBytes);
        // With no RAM the model gets an empty path, so the temporary file must stay as it is;
        // NoRamWritesNothingAnywhere relies on that.
        c.sramPath = ramBytes ? file.path() : std::string();
        return c;
    }

    // Cartridge bytes at [address, address + length) from the odd lane; the
    // even lane holds their complement.
    std::vector<uint8_t> lane(uint32_t address, uint32_t length)
    {
        // Each cartridge byte takes two bytes of DUMP.ROM, so address 0x8000 is read from offset
        // 0x10000 and a 0x4000-byte slot needs 0x8000 raw bytes.
        std::vector<uint8_t> raw(2 * length);
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(model.readDumpFile(2ull * address, raw.data(), raw.size()).result, static_cast<long>(raw.size()));
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i) {
            bytes[i] = raw[2 * i + 1];
            // The cast matters: ~ works on int, so ~0x12 is negative and would never equal the
            // byte 0xED.
            if (raw[2 * i] != static_cast<uint8_t>(~raw[2 * i + 1])) {
                ADD_FAILURE() << "even lane is no complement at " << std::hex << address + i;
                // One report is enough for a slot of 16384 bytes; the bytes not yet copied stay 0.
                break;
            }
        }
        return bytes;
    }

    // The range must lie within the image, as nothing here checks or wraps it.
    std::vector<uint8_t> rom(size_t from, size_t length) const
    {
        return std::vector<uint8_t>(image.begin() + from, image.begin() + from + length);
    }
    // The slot as the RAM shows it from RAM byte `from`, repeating past its end.
    std::vector<uint8_t> ramSlot(size_t from) const
    {
        // 0x4000 is one slot. From byte 0x4000 of a 32 KiB RAM this gives the upper half; an 8 KiB
        // RAM appears twice. The RAM must not be empty, as its size is the divisor.
        std::vector<uint8_t> bytes(0x4000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = ram[(from + i) % ram.size()];
        return bytes;
    }

    // The order of these members matters: C++ initialises them as declared, and config() needs the
    // first three when it builds `model`. They are destroyed in reverse, so the file outlives the
    // model that writes to it.
    TempFile file;
    std::vector<uint8_t> image;
    std::vector<uint8_t> ram;
    emu::DumperModel model;
    int received = 0;
};

TEST(EmuMasterSystemSaveRam, ControlRegisterMapsTheRam)
{
    constexpr size_t kNotRam = SIZE_MAX;   // the slot shows ROM bytes 0x8000..0xBFFF
    struct Case {
        const char *name;
        size_t ramBytes;
        // Address and value of each bus write, sent in this order before the slots are read.
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        size_t slotFromRam;   // RAM byte shown at 0x8000, or kNotRam
        int bankAt4000;       // the ROM bank 0x4000 shows
    };
    // The ROM case expects bank 2 at 0x8000, and bank 1 at 0x4000 until 0xFFFF is written. Where
    // the RAM is 16 KiB or less, the upper half starts at 0x4000 modulo its size, which is 0, so
    // 0x0C and 0x08 show the same bytes. The paging case writes 0xFFFF both before and after
    // mapping, so the RAM must not block later paging.
    const Case cases[] = {
        {"RAM, nothing written", 0x8000, {}, kNotRam, 1},
        {"bit 3 maps the lower half", 0x8000, {{0xFFFC, 0x08}}, 0, 1},
        {"bit 2 picks the upper half", 0x8000, {{0xFFFC, 0x0C}}, 0x4000, 1},
        {"only the low byte counts", 0x8000, {{0xFFFC, 0xFF08}}, 0, 1},
        {"bit 2 alone maps nothing", 0x8000, {{0xFFFC, 0x04}}, kNotRam, 1},
        {"0 maps the ROM back", 0x8000, {{0xFFFC, 0x08}, {0xFFFC, 0x00}}, kNotRam, 1},
        {"16 KiB: the same in both halves", 0x4000, {{0xFFFC, 0x0C}}, 0, 1},
        {"8 KiB repeats through the slot", 0x2000, {{0xFFFC, 0x08}}, 0, 1},
        {"8 KiB, upper half", 0x2000, {{0xFFFC, 0x0C}}, 0, 1},
        {"paging stays as it was", 0x8000, {{0xFFFF, 5}, {0xFFFC, 0x08}, {0xFFFF, 3}}, 0, 3},
        {"no RAM: 0xFFFC changes nothing", 0, {{0xFFFC, 0x08}}, kNotRam, 1},
        {"no RAM, upper half asked", 0, {{0xFFFC, 0x0C}, {0xFFFF, 2}}, kNotRam, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmsWithRam dumper(c.ramBytes);
        ASSERT_EQ(dumper.model.saveRamError(), "");
        for (const auto &[address, value] : c.writes)
            sendCommand(dumper.model, busWriteSector(address, value));
        const std::vector<uint8_t> slot = dumper.lane(0x8000, 0x4000);
        if (c.slotFromRam == kNotRam) {
            EXPECT_EQ(slot, dumper.rom(0x8000, 0x4000));
        } else {
            EXPECT_EQ(slot, dumper.ramSlot(c.slotFromRam));
        }
        // The RAM may take over only the slot at 0x8000; the two slots below must go on showing
        // the ROM.
        EXPECT_EQ(dumper.lane(0x0000, 0x4000), dumper.rom(0, 0x4000));
        EXPECT_EQ(dumper.lane(0x4000, 0x4000), dumper.rom(0x4000 * static_cast<size_t>(c.bankAt4000), 0x4000));
        // Reading changes nothing in the RAM's file.
        EXPECT_EQ(dumper.file.bytes(), dumper.ram);
    }
}

TEST(EmuMasterSystemSaveRam, WritesReachTheRamOnlyWhileMapped)
{
    struct Case {
        const char *name;
        size_t ramBytes;
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        // Bytes not listed must keep their starting value; an empty map means the writes change
        // nothing.
        std::map<size_t, uint8_t> changed;   // RAM byte -> new value
    };
    // The index is the address less 0x8000, plus 0x4000 for the upper half: 0x8005 is byte 5 or
    // byte 0x4005. In 8 KiB, 0xA001 gives 0x2001, which wraps to 1. The addresses 0x7FFF and
    // 0xC000 lie just outside the slot on either side.
    const Case cases[] = {
        {"mapped: the low byte", 0x8000, {{0xFFFC, 0x08}, {0x8005, 0x1234}}, {{5, 0x34}}},
        {"upper half", 0x8000, {{0xFFFC, 0x0C}, {0x8005, 0x0099}}, {{0x4005, 0x99}}},
        {"slot ends", 0x8000, {{0xFFFC, 0x08}, {0x8000, 0x01}, {0xBFFF, 0x02}}, {{0, 0x01}, {0x3FFF, 0x02}}},
        {"not mapped: nothing", 0x8000, {{0x8005, 0x0055}}, {}},
        {"bit 2 alone: nothing", 0x8000, {{0xFFFC, 0x04}, {0x8005, 0x0055}}, {}},
        {"mapped back: nothing", 0x8000, {{0xFFFC, 0x08}, {0xFFFC, 0x00}, {0x8005, 0x0055}}, {}},
        {"outside the slot: nothing", 0x8000, {{0xFFFC, 0x08}, {0x7FFF, 0x11}, {0xC000, 0x22}, {0x0005, 0x33}}, {}},
        {"8 KiB wraps", 0x2000, {{0xFFFC, 0x08}, {0xA001, 0x0066}}, {{1, 0x66}}},
        {"last write wins", 0x8000, {{0xFFFC, 0x08}, {0x8010, 0x01}, {0x8010, 0x02}}, {{0x10, 0x02}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmsWithRam dumper(c.ramBytes);
        for (const auto &[address, value] : c.writes)
            sendCommand(dumper.model, busWriteSector(address, value));
        std::vector<uint8_t> expected = dumper.ram;
        for (const auto &[index, value] : c.changed)
            expected[index] = value;
        // The RAM in memory and its file are compared whole, so a stray write anywhere in either
        // one shows.
        EXPECT_EQ(dumper.model.window().saveRam().bytes(), expected);
        EXPECT_EQ(dumper.file.bytes(), expected) << "the file is written through";
        // Every write was carried out as a command, whatever it changed.
        EXPECT_EQ(dumper.received, static_cast<int>(c.writes.size()));
        // Mapped, the slot shows what was written.
        sendCommand(dumper.model, busWriteSector(0xFFFC, 0x08));
        for (const auto &[index, value] : c.changed) {
            // With 0x08 the slot shows the lower half, so a changed byte such as 0x4005 cannot be
            // seen here; the comparisons above cover it.
            if (index < 0x4000) {
                EXPECT_EQ(dumper.lane(0x8000 + static_cast<uint32_t>(index), 1), std::vector<uint8_t>{value});
            }
        }
    }
}

TEST(EmuMasterSystemSaveRam, NoRamWritesNothingAnywhere)
{
    SmsWithRam dumper(0);
    // The first element names the pair type, from which the list takes its own; the second can
    // then be a bare pair of braces.
    for (const auto &[address, value] : {std::pair<uint32_t, uint16_t>{0xFFFC, 0x08}, {0x8005, 0x55}})
        sendCommand(dumper.model, busWriteSector(address, value));
    EXPECT_FALSE(dumper.model.window().saveRam().present());
    EXPECT_EQ(dumper.lane(0x8000, 0x4000), dumper.rom(0x8000, 0x4000));
    EXPECT_EQ(dumper.file.bytes(), std::vector<uint8_t>{}) << "no file is written for no RAM";
}

// ---- Mega Drive: the RAM in DUMP.ROM ---------------------------------------

struct MdField {
    uint8_t type;
    uint32_t first, last;
};

// Builds each size once and keeps it for later cases, as the images run to 4 MiB. std::map does
// not move its elements, so a returned reference stays valid when other sizes are added. The
// fixture patches its own copy, which keeps the shared image without a RAM field.
const std::vector<uint8_t> &mdImage(size_t size)
{
    static std::map<size_t, std::vector<uint8_t>> images;
    auto found = images.find(size);
    if (found == images.end())
        found = images.emplace(size, makeMegaDriveImage(size, 17)).first;
    return found->second;
}

// A Mega Drive dumper whose save RAM starts as `ramPattern`.
struct MdWithRam {
    MdWithRam(size_t romSize, std::optional<MdField> field, size_t ramBytes, bool openBus = false)
        : image(mdImage(romSize)), ram(ramPattern(ramBytes)), model(config(field, ramBytes, openBus))
    {
    }

    emu::DumperConfig config(std::optional<MdField> field, size_t ramBytes, bool openBus)
    {
        // The field goes into the image before the image is handed to the config; a later change
        // would not be sure to reach the model. Without a field the image stays as it was
        // generated.
        if (field)
            setMegaDriveRamField(image, field->type, field->first, field->last);
        file.write(ram);
        emu::DumperConfig c;
        c.image = image;
        c.sramBytes = static_cast<int64_t>(ramBytes);
        // Given even for 0 bytes of RAM, unlike in SmsWithRam.
        c.sramPath = file.path();
        c.openBusPastImage = openBus;
        return c;
    }

    // 16-bit bus write of `value` at even byte address `byteAddress`.
    void busWord(uint32_t byteAddress, uint16_t value)
    {
        // The address goes out as it is: 0x200010 stays 0x200010. busWriteSector() would double
        // it, as it does for the Master System, where 0x8005 becomes 0x1000A.
        sendCommand(model, commandSector(0x0613, byteAddress, value));
    }

    // `image`, `ram` and `file` must stand before `model`, whose initialiser calls config() and
    // uses all three.
    TempFile file;
    std::vector<uint8_t> image;
    std::vector<uint8_t> ram;
    emu::DumperModel model;
};

// Rom is the image's byte, repeating past its end; Ram is the save RAM's byte, repeating likewise;
// Blank is 0xFF, where nothing answers.
enum class Shows { Rom, Ram, Blank };
struct MdProbe {
    uint64_t address;
    Shows shows;
    uint64_t ramIndex;   // for Ram
};

TEST(EmuMegaDriveSaveRam, WindowShowsTheRamOnItsLanes)
{
    constexpr size_t k1M = 1u << 20, k2M = 2u << 20, k4M = 4u << 20;
    const MdField f8{0xF8, 0x200001, 0x203FFF};
    // The even byte 0x200000 is blank although the range begins at 0x200001: the RAM takes the
    // whole word and answers on one half of it. Just below, 0x1FFFFF is still ROM; in a 1 MiB
    // image it repeats byte 0xFFFFF, in a 2 MiB image it is the last byte.
    const std::vector<MdProbe> oddProbes = {
        {0x200001, Shows::Ram, 0},      {0x200000, Shows::Blank, 0},   {0x200003, Shows::Ram, 1},
        {0x203FFF, Shows::Ram, 0x1FFF}, {0x203FFE, Shows::Blank, 0},   {0x1FFFFF, Shows::Rom, 0},
        {0x1FFFFE, Shows::Rom, 0},
    };
    struct Case {
        const char *name;
        size_t romSize;
        std::optional<MdField> field;
        size_t ramBytes;
        std::vector<std::pair<uint32_t, uint16_t>> writes;   // byte address, value
        // Where the ROM or the RAM's range ends, whichever is higher. These values are all below 5
        // MiB, so dumpFileSize() must give 0x500000 in each case; the value itself bounds the long
        // read below.
        uint64_t fileSize;
        std::vector<MdProbe> probes;
        bool openBus = false;
    };
    // Only the 4 MiB image reaches the RAM's addresses, and only there does the register at
    // 0xA130F0 choose between the two. A word's low byte goes to the odd address, so 1 and 3 set
    // bit 0 there while 0x0100 does not. In the repeating case, 0x204001 is index 0x2000, which
    // wraps to RAM byte 0, and 0x20FFFF is 0x7FFF, which wraps to 0x1FFF.
    const Case cases[] = {
        {"no RAM", k1M, std::nullopt, 0, {}, k1M, {{0x1000, Shows::Rom, 0}, {k1M - 1, Shows::Rom, 0}}},
        {"no field: odd bytes from 0x200001", k1M, std::nullopt, 0x2000, {}, 0x204000,
         {{0x200001, Shows::Ram, 0}, {0x200000, Shows::Blank, 0}, {0x203FFF, Shows::Ram, 0x1FFF},
          {0x100000, Shows::Rom, 0}, {0x1FFFFF, Shows::Rom, 0}, {k1M - 1, Shows::Rom, 0}}},
        {"F8", k1M, f8, 0x2000, {}, 0x204000, oddProbes},
        {"B8 as F8", k1M, MdField{0xB8, 0x200001, 0x203FFF}, 0x2000, {}, 0x204000, oddProbes},
        {"F0: even bytes", k1M, MdField{0xF0, 0x200000, 0x203FFE}, 0x2000, {}, 0x204000,
         {{0x200000, Shows::Ram, 0}, {0x200001, Shows::Blank, 0}, {0x200002, Shows::Ram, 1},
          {0x203FFE, Shows::Ram, 0x1FFF}, {0x203FFF, Shows::Blank, 0}, {0x1FFFFF, Shows::Rom, 0}}},
        {"E0: both bytes", k1M, MdField{0xE0, 0x200000, 0x203FFF}, 0x4000, {}, 0x204000,
         {{0x200000, Shows::Ram, 0}, {0x200001, Shows::Ram, 1}, {0x203FFF, Shows::Ram, 0x3FFF},
          {0x1FFFFF, Shows::Rom, 0}}},
        {"a RAM smaller than its range repeats", k1M, MdField{0xF8, 0x200001, 0x20FFFF}, 0x2000, {}, 0x210000,
         {{0x204001, Shows::Ram, 0x2000}, {0x20FFFF, Shows::Ram, 0x7FFF}}},
        {"E8: an EEPROM, no RAM", k1M, MdField{0xE8, 0x200001, 0x200001}, 0x2000, {}, k1M,
         {{0x1001, Shows::Rom, 0}}},
        {"a field without --sram", k1M, f8, 0, {}, k1M, {{0x1001, Shows::Rom, 0}}},
        {"open bus past the image", k1M, f8, 0x2000, {}, 0x204000,
         {{0x200001, Shows::Ram, 0}, {0x200000, Shows::Blank, 0}, {0x100000, Shows::Blank, 0},
          {0x1FFFFF, Shows::Blank, 0}, {k1M - 1, Shows::Rom, 0}},
         true},
        {"2 MiB: always shown", k2M, f8, 0x2000, {}, 0x204000, oddProbes},
        {"2 MiB: the register changes nothing", k2M, f8, 0x2000, {{0xA130F0, 0}}, 0x204000, oddProbes},
        {"4 MiB, register clear: ROM", k4M, f8, 0x2000, {}, k4M,
         {{0x200001, Shows::Rom, 0}, {0x200000, Shows::Rom, 0}, {0x203FFF, Shows::Rom, 0}}},
        {"4 MiB, register set: RAM over the ROM", k4M, f8, 0x2000, {{0xA130F0, 1}}, k4M,
         {{0x200001, Shows::Ram, 0}, {0x200000, Shows::Blank, 0}, {0x203FFF, Shows::Ram, 0x1FFF},
          {0x1FFFFF, Shows::Rom, 0}, {0x204000, Shows::Rom, 0}, {0x204001, Shows::Rom, 0}}},
        {"4 MiB, set then cleared", k4M, f8, 0x2000, {{0xA130F0, 1}, {0xA130F0, 0}}, k4M,
         {{0x200001, Shows::Rom, 0}, {0x200000, Shows::Rom, 0}}},
        {"4 MiB, bit 0 of the odd byte counts", k4M, f8, 0x2000, {{0xA130F0, 0x0100}}, k4M,
         {{0x200001, Shows::Rom, 0}}},
        {"4 MiB, other bits set too", k4M, f8, 0x2000, {{0xA130F0, 0x0003}}, k4M,
         {{0x200001, Shows::Ram, 0}}},
        {"4 MiB, a write beside the register", k4M, f8, 0x2000, {{0xA130F2, 1}, {0xA130EE, 1}}, k4M,
         {{0x200001, Shows::Rom, 0}}},
        {"4 MiB, no field: default range", k4M, std::nullopt, 0x2000, {{0xA130F0, 1}}, k4M,
         {{0x200001, Shows::Ram, 0}, {0x200000, Shows::Blank, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MdWithRam dumper(c.romSize, c.field, c.ramBytes, c.openBus);
        ASSERT_EQ(dumper.model.saveRamError(), "");
        for (const auto &[address, value] : c.writes)
            dumper.busWord(address, value);
        // The window reads to the largest ROM a dump may ask for, and
        // further where the RAM's range ends higher.
        ASSERT_EQ(dumper.model.dumpFileSize(), std::max<uint64_t>(c.fileSize, 5u << 20));

        // The ROM below 2 MiB reads as ever.
        const size_t romPart = std::min<size_t>(c.romSize, k2M);
        std::vector<uint8_t> rom(romPart);
        ASSERT_EQ(dumper.model.readDumpFile(0, rom.data(), rom.size()).result, static_cast<long>(romPart));
        EXPECT_TRUE(std::equal(rom.begin(), rom.end(), dumper.image.begin())) << "ROM below 2 MiB changed";

        // Each probe alone, and within one read across the RAM's start.
        const uint64_t blockFrom = 0x1FF000;
        // The outer max keeps the unsigned length from going below zero. A fileSize of 1 MiB lies
        // under blockFrom and gives an empty block, for which the read must return 0. With
        // 0x204000 the block is 0x5000 bytes; for 4 MiB it stops at 0x212000.
        const uint64_t blockTo = std::max(blockFrom, std::min<uint64_t>(c.fileSize, 0x212000));
        std::vector<uint8_t> block(static_cast<size_t>(blockTo - blockFrom));
        ASSERT_EQ(dumper.model.readDumpFile(blockFrom, block.data(), block.size()).result,
                  static_cast<long>(block.size()));
        for (const MdProbe &p : c.probes) {
            uint8_t expected = 0xFF;
            if (p.shows == Shows::Rom)
                expected = dumper.image[p.address % dumper.image.size()];
            else if (p.shows == Shows::Ram)
                expected = dumper.ram[p.ramIndex % dumper.ram.size()];
            // Starts as 0, so a read that left the byte untouched could not pass for a blank 0xFF.
            uint8_t alone = 0;
            ASSERT_EQ(dumper.model.readDumpFile(p.address, &alone, 1).result, 1) << std::hex << p.address;
            EXPECT_EQ(alone, expected) << std::hex << p.address;
            // Probes outside the block, such as 0x1000, are checked by the single read alone.
            if (p.address >= blockFrom && p.address < blockFrom + block.size()) {
                EXPECT_EQ(block[p.address - blockFrom], expected) << "in a long read, " << std::hex << p.address;
            }
        }
    }
}

TEST(EmuMegaDriveSaveRam, WordWritesReachTheRamLanes)
{
    constexpr size_t k1M = 1u << 20, k4M = 4u << 20;
    const MdField f8{0xF8, 0x200001, 0x203FFF};
    struct Case {
        const char *name;
        size_t romSize;
        std::optional<MdField> field;
        size_t ramBytes;
        std::vector<std::pair<uint32_t, uint16_t>> writes;   // byte address, value
        std::map<size_t, uint8_t> changed;                   // RAM byte -> new value
    };
    // The word 0x1234 at 0x200010 puts 0x34 at the odd address, RAM byte (0x200011 - 0x200001) / 2
    // = 8. Even wiring takes 0x12 into byte 8, and wiring on both lanes fills bytes 0x10 and 0x11.
    // In the wrapping case the odd address 0x204003 is index 0x2001, which becomes 1 in a RAM of
    // 0x2000 bytes.
    const Case cases[] = {
        {"odd bytes: the low byte to X + 1", k1M, f8, 0x2000, {{0x200000, 0xABCD}}, {{0, 0xCD}}},
        {"odd bytes, further on", k1M, f8, 0x2000, {{0x200010, 0x1234}, {0x203FFE, 0x0077}}, {{8, 0x34}, {0x1FFF, 0x77}}},
        {"B8 as F8", k1M, MdField{0xB8, 0x200001, 0x203FFF}, 0x2000, {{0x200010, 0x1234}}, {{8, 0x34}}},
        {"no field: default odd bytes", k1M, std::nullopt, 0x2000, {{0x200002, 0x00EE}}, {{1, 0xEE}}},
        {"even bytes: the high byte to X", k1M, MdField{0xF0, 0x200000, 0x203FFE}, 0x2000, {{0x200010, 0x1234}},
         {{8, 0x12}}},
        {"both bytes", k1M, MdField{0xE0, 0x200000, 0x203FFF}, 0x4000, {{0x200010, 0x1234}},
         {{0x10, 0x12}, {0x11, 0x34}}},
        {"outside the range: nothing", k1M, f8, 0x2000, {{0x1FFFFE, 0x1111}, {0x204000, 0x2222}, {0x000000, 0x3333}}, {}},
        {"a RAM smaller than its range wraps", k1M, MdField{0xF8, 0x200001, 0x20FFFF}, 0x2000, {{0x204002, 0x0042}},
         {{1, 0x42}}},
        {"EEPROM: nothing", k1M, MdField{0xE8, 0x200001, 0x200001}, 0x2000, {{0x200000, 0x1234}}, {}},
        {"4 MiB, register clear: nothing", k4M, f8, 0x2000, {{0x200000, 0x1234}}, {}},
        {"4 MiB, register set", k4M, f8, 0x2000, {{0xA130F0, 1}, {0x200000, 0x1234}}, {{0, 0x34}}},
        {"4 MiB, set then cleared: nothing", k4M, f8, 0x2000, {{0xA130F0, 1}, {0xA130F0, 0}, {0x200000, 0x1234}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MdWithRam dumper(c.romSize, c.field, c.ramBytes);
        int received = 0;
        // Set before the first write so that none is missed. It refers to this iteration's
        // counter, so it must not be called once the iteration is over.
        dumper.model.setSectorObserver([&received](emu::SectorStatus status, const uint8_t *) {
            received += status == emu::SectorStatus::Ok;
        });
        for (const auto &[address, value] : c.writes)
            dumper.busWord(address, value);
        // A write that no RAM takes is still an accepted command: with the register clear, one
        // sector counts as received and no byte changes. Writes to 0xA130F0 count as well.
        EXPECT_EQ(received, static_cast<int>(c.writes.size()));
        std::vector<uint8_t> expected = dumper.ram;
        for (const auto &[index, value] : c.changed)
            expected[index] = value;
        // Starting from the full pattern, this also shows that the lane not wired to the RAM left
        // no trace in a neighbouring byte.
        EXPECT_EQ(dumper.model.window().saveRam().bytes(), expected);
        EXPECT_EQ(dumper.file.bytes(), expected) << "the file is written through";
    }
}

}  // namespace
