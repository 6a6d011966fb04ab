// The I2C master against the emulated dumper's EEPROM chip, wired into a
// cartridge window as the dumper shows it, on each wiring and chip size:
// whole reads, page writes, polling a chip that is busy writing, Cancel,
// a chip that never answers and a port that fails. Every path leaves the
// lines idle: SCL and SDA high after a STOP.
#include <QTemporaryDir>
#include <QtTest>

#include <bitset>
#include <cstdio>
#include <map>
#include <memory>

#include "I2cResultText.h"
#include "core/EepromChip.h"
#include "core/I2cMaster.h"
#include "emulator/CartridgeWindow.h"

Q_DECLARE_METATYPE(I2cWiring)
Q_DECLARE_METATYPE(emu::EepromWiring)
Q_DECLARE_METATYPE(I2cMaster::Result)

namespace {

constexpr uint32_t kSizes[] = {128, 256, 512, 1024, 2048, 4096, 8192};

struct Wiring {
    const char *name;
    I2cWiring client;
    emu::EepromWiring emulator;
};
constexpr Wiring kWirings[] = {
    {"Sega", I2cWiring::Sega, emu::EepromWiring::Sega},
    {"Acclaim", I2cWiring::Acclaim, emu::EepromWiring::Acclaim},
    {"EA", I2cWiring::Ea, emu::EepromWiring::Ea},
    {"Codemasters", I2cWiring::Codemasters, emu::EepromWiring::Codemasters},
};

// The chip's bytes at start: no two neighbours alike, no page alike.
std::vector<uint8_t> contents(uint32_t size, int seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 37 + seed * 11 + (i >> 8) * 5);
    return bytes;
}

// A 1 MiB ROM whose bytes differ, so that the bits beside the data line
// read at both levels (the window mirrors the ROM above it).
std::vector<uint8_t> romImage()
{
    std::vector<uint8_t> image(1 << 20);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + (i >> 9));
    return image;
}

// A cartridge with an EEPROM in the emulated dumper's window.
struct Cartridge {
    QTemporaryDir dir;
    std::unique_ptr<emu::CartridgeWindow> window;

    Cartridge(emu::EepromWiring wiring, uint32_t size, const std::vector<uint8_t> &bytes, emu::WriteCycle cycle)
    {
        const std::string path = dir.filePath("eeprom.bin").toStdString();
        FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        emu::I2cEeprom chip(*emu::eepromKindOfSize(size), emu::SaveRam(size, path), cycle);
        window = std::make_unique<emu::CartridgeWindow>(emu::Console::MegaDrive, romImage(), false, emu::SaveRam(),
                                                        emu::CartridgeEeprom(wiring, std::move(chip)));
    }
    const emu::I2cEeprom &chip() const { return *window->eeprom().chip(); }
    std::vector<uint8_t> bytes() const { return chip().storage().bytes(); }
};

// The dumper as the master sees it: bus writes into the window, reads of
// the data line as the window shows its byte. It counts what the master
// costs, and checks that each bus write changes one line at most (the
// first writes of each word aside).
class WindowPort : public I2cPort {
public:
    explicit WindowPort(emu::CartridgeWindow &window) : window_(window) {}

    bool write(const I2cBusWrite *writes, size_t count) override
    {
        if (failNextWrite) {
            failNextWrite = false;
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const auto last = words_.find(writes[i].wordAddress);
            if (last != words_.end() && std::bitset<16>(last->second ^ writes[i].value).count() != 1)
                ++writesNotOneLine;
            words_[writes[i].wordAddress] = writes[i].value;
            window_.busWrite(writes[i].wordAddress / 2, writes[i].value);
            ++busWrites;
        }
        return true;
    }

    bool read(uint32_t byteAddress, uint8_t *value) override
    {
        ++reads;
        if (chipAbsent) {
            *value = 0xFF;   // nothing pulls the data line low
            return true;
        }
        *value = window_.megaDriveByte(byteAddress);
        return true;
    }

    bool chipAbsent = false;
    bool failNextWrite = false;
    int busWrites = 0;
    int reads = 0;
    int writesNotOneLine = 0;

private:
    emu::CartridgeWindow &window_;
    std::map<uint32_t, uint16_t> words_;
};

void addWiringAndSizeRows(const char *what)
{
    for (const Wiring &wiring : kWirings) {
        for (uint32_t size : kSizes)
            QTest::addRow("%s, %s, %u B", wiring.name, what, size) << wiring.client << wiring.emulator << size;
    }
}

}   // namespace

class I2cMasterTests : public QObject {
    Q_OBJECT
private slots:
    // The whole chip in one sequential read, progress byte by byte, and the
    // lines left idle.
    void readsTheWholeChip_data()
    {
        QTest::addColumn<I2cWiring>("wiring");
        QTest::addColumn<emu::EepromWiring>("emulated");
        QTest::addColumn<uint32_t>("size");
        addWiringAndSizeRows("whole chip");
    }

    void readsTheWholeChip()
    {
        QFETCH(I2cWiring, wiring);
        QFETCH(emu::EepromWiring, emulated);
        QFETCH(uint32_t, size);
        const std::vector<uint8_t> bytes = contents(size, 3);
        Cartridge cartridge(emulated, size, bytes, {});
        WindowPort port(*cartridge.window);
        I2cMaster master(port, i2cBusOf(wiring), *eepromChipOfSize(size));
        uint32_t progressed = 0;
        bool inOrder = true;
        master.setProgress([&](uint32_t done, uint32_t total) {
            inOrder = inOrder && done == progressed + 1 && total == size;
            progressed = done;
            return true;
        });
        std::vector<uint8_t> read(size);
        QCOMPARE(master.read(0, read.data(), size), I2cMaster::Result::Done);
        QVERIFY(read == bytes);
        QVERIFY(inOrder);
        QCOMPARE(progressed, size);
        QVERIFY(cartridge.chip().idle());
        QCOMPARE(cartridge.chip().lastCondition(), emu::I2cEeprom::Condition::Stop);
        QCOMPARE(port.writesNotOneLine, 0);
        // One read of the window per bit read: the acknowledges of the
        // device select and the address bytes, then the data bits.
        const int addressing = size == 128 ? 1 : size <= 2048 ? 3 : 4;
        QCOMPARE(port.reads, addressing + 8 * int(size));
        // A read elsewhere in the chip.
        const uint32_t from = size - 5;
        QCOMPARE(master.read(from, read.data(), 5), I2cMaster::Result::Done);
        QVERIFY(std::equal(read.begin(), read.begin() + 5, bytes.begin() + from));
        QVERIFY(cartridge.chip().idle());
    }

    // Writes go page by page, each waited for by polling the busy chip; the
    // bytes around them stay.
    void writesPages_data()
    {
        QTest::addColumn<I2cWiring>("wiring");
        QTest::addColumn<emu::EepromWiring>("emulated");
        QTest::addColumn<uint32_t>("size");
        QTest::addColumn<QString>("shape");
        for (const char *shape : {"one page", "part of a page", "across a page's end", "the whole chip"}) {
            for (const Wiring &wiring : kWirings) {
                for (uint32_t size : kSizes)
                    QTest::addRow("%s, %s, %u B", wiring.name, shape, size)
                        << wiring.client << wiring.emulator << size << QString(shape);
            }
        }
    }

    void writesPages()
    {
        QFETCH(I2cWiring, wiring);
        QFETCH(emu::EepromWiring, emulated);
        QFETCH(uint32_t, size);
        QFETCH(QString, shape);
        const std::vector<uint8_t> before = contents(size, 1);
        // Busy for the next 60 bus writes after each page: more than one
        // device select's worth.
        Cartridge cartridge(emulated, size, before, {60, std::chrono::nanoseconds(0)});
        WindowPort port(*cartridge.window);
        const EepromChip chip = *eepromChipOfSize(size);
        I2cMaster master(port, i2cBusOf(wiring), chip);
        const uint32_t page = chip.pageBytes;
        uint32_t address = 0;
        uint32_t length = 0;
        int pages = 0;
        if (shape == "one page") {
            address = size - page;
            length = page;
            pages = 1;
        } else if (shape == "part of a page") {
            address = page + 1;
            length = page - 2;
            pages = 1;
        } else if (shape == "across a page's end") {
            address = 2 * page - 3;
            length = page + 5;   // the end of one page, a whole page, the start of the next
            pages = 3;
        } else {
            length = size;
            pages = int(size / page);
        }
        const std::vector<uint8_t> data = contents(length, 9);
        QCOMPARE(master.write(address, data.data(), length), I2cMaster::Result::Done);
        std::vector<uint8_t> expected = before;
        std::copy(data.begin(), data.end(), expected.begin() + address);
        QVERIFY(cartridge.bytes() == expected);
        QCOMPARE(cartridge.chip().pagesWritten(), int64_t(pages));
        // Each page's write cycle, the last one's too, was polled out.
        QCOMPARE(cartridge.chip().busySelects(), int64_t(master.unansweredSelects()));
        QVERIFY(master.unansweredSelects() >= pages);
        QVERIFY(!cartridge.chip().busy());
        QVERIFY(cartridge.chip().idle());
        QCOMPARE(cartridge.chip().lastCondition(), emu::I2cEeprom::Condition::Stop);
        QCOMPARE(port.writesNotOneLine, 0);
        // And it reads back.
        std::vector<uint8_t> back(length);
        QCOMPARE(master.read(address, back.data(), length), I2cMaster::Result::Done);
        QVERIFY(back == data);
    }

    // Cancel between two bytes: the transfer stops there with a STOP and
    // idle lines; a write keeps what went before (the page's bytes sent so
    // far are written) and nothing after.
    void cancelInTheMiddle_data()
    {
        QTest::addColumn<I2cWiring>("wiring");
        QTest::addColumn<emu::EepromWiring>("emulated");
        QTest::addColumn<uint32_t>("size");
        QTest::addColumn<bool>("write");
        for (bool write : {false, true}) {
            for (const Wiring &wiring : kWirings) {
                for (uint32_t size : {128u, 2048u, 8192u})
                    QTest::addRow("%s, %s, %u B", write ? "write" : "read", wiring.name, size)
                        << wiring.client << wiring.emulator << size << write;
            }
        }
    }

    void cancelInTheMiddle()
    {
        QFETCH(I2cWiring, wiring);
        QFETCH(emu::EepromWiring, emulated);
        QFETCH(uint32_t, size);
        QFETCH(bool, write);
        const std::vector<uint8_t> before = contents(size, 2);
        Cartridge cartridge(emulated, size, before, {20, std::chrono::nanoseconds(0)});
        WindowPort port(*cartridge.window);
        const EepromChip chip = *eepromChipOfSize(size);
        I2cMaster master(port, i2cBusOf(wiring), chip);
        // In the middle of a page.
        const uint32_t stopAt = chip.pageBytes * 2 + chip.pageBytes / 2;
        uint32_t calls = 0;
        master.setProgress([&](uint32_t done, uint32_t) {
            ++calls;
            return done < stopAt;
        });
        const std::vector<uint8_t> data = contents(size, 7);
        std::vector<uint8_t> read(size, 0);
        const I2cMaster::Result result =
            write ? master.write(0, data.data(), size) : master.read(0, read.data(), size);
        QCOMPARE(result, I2cMaster::Result::Cancelled);
        QCOMPARE(calls, stopAt);
        QVERIFY(cartridge.chip().idle());
        QCOMPARE(cartridge.chip().lastCondition(), emu::I2cEeprom::Condition::Stop);
        if (write) {
            std::vector<uint8_t> expected = before;
            std::copy(data.begin(), data.begin() + stopAt, expected.begin());
            QVERIFY(cartridge.bytes() == expected);
            QVERIFY(!cartridge.chip().busy());
        } else {
            QVERIFY(std::equal(read.begin(), read.begin() + stopAt, before.begin()));
            QVERIFY(cartridge.bytes() == before);
        }
    }

    // A chip that never acknowledges gives an answer, not a hang: polled a
    // bounded number of times, then NoAnswer, with idle lines.
    void aChipThatNeverAnswers_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("write");
        QTest::addColumn<uint32_t>("size");
        for (uint32_t size : {128u, 256u, 8192u}) {
            for (bool write : {false, true}) {
                const char *job = write ? "write" : "read";
                QTest::addRow("no chip on the line, %s, %u B", job, size) << "absent" << write << size;
                QTest::addRow("a write cycle that never ends, %s, %u B", job, size) << "busy" << write << size;
            }
        }
    }

    void aChipThatNeverAnswers()
    {
        QFETCH(QString, why);
        QFETCH(bool, write);
        QFETCH(uint32_t, size);
        const std::vector<uint8_t> before = contents(size, 4);
        Cartridge cartridge(emu::EepromWiring::Sega, size, before, {INT64_MAX / 2, std::chrono::nanoseconds(0)});
        WindowPort port(*cartridge.window);
        const EepromChip chip = *eepromChipOfSize(size);
        I2cMaster master(port, i2cBusOf(I2cWiring::Sega), chip);
        const uint8_t byte = 0x5A;
        if (why == "busy")
            QCOMPARE(master.write(0, &byte, 1), I2cMaster::Result::NoAnswer);   // its cycle never ends
        else
            port.chipAbsent = true;
        const int before_polls = master.unansweredSelects();
        std::vector<uint8_t> data(4, 0x33);
        const I2cMaster::Result result = write ? master.write(8, data.data(), 4) : master.read(8, data.data(), 4);
        QCOMPARE(result, I2cMaster::Result::NoAnswer);
        QCOMPARE(master.unansweredSelects() - before_polls, I2cMaster::kMostAckPolls);
        QVERIFY(cartridge.chip().scl() && cartridge.chip().sda());
        QCOMPARE(cartridge.chip().lastCondition(), emu::I2cEeprom::Condition::Stop);
        QVERIFY(std::equal(before.begin() + 1, before.end(), cartridge.bytes().begin() + 1));
    }

    // A bus write that fails mid-transfer fails it; the lines are written
    // idle again afterwards, and the next transfer works.
    void aPortThatFails_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("afterWrites");
        for (bool write : {false, true}) {
            for (int after : {0, 30, 400})
                QTest::addRow("%s, after %d bus writes", write ? "write" : "read", after) << write << after;
        }
    }

    void aPortThatFails()
    {
        QFETCH(bool, write);
        QFETCH(int, afterWrites);
        const std::vector<uint8_t> before = contents(256, 5);
        Cartridge cartridge(emu::EepromWiring::Acclaim, 256, before, {});
        WindowPort port(*cartridge.window);
        I2cMaster master(port, i2cBusOf(I2cWiring::Acclaim), *eepromChipOfSize(256));
        master.setProgress([&](uint32_t, uint32_t) {
            if (port.busWrites >= afterWrites && afterWrites >= 0) {
                port.failNextWrite = true;
                afterWrites = -1;
            }
            return true;
        });
        if (afterWrites == 0)
            port.failNextWrite = true;
        std::vector<uint8_t> data = contents(64, 8);
        const I2cMaster::Result result = write ? master.write(0, data.data(), 64) : master.read(0, data.data(), 64);
        QCOMPARE(result, I2cMaster::Result::PortFailed);
        QVERIFY(cartridge.chip().idle());
        QCOMPARE(cartridge.chip().lastCondition(), emu::I2cEeprom::Condition::Stop);
        master.setProgress({});
        std::vector<uint8_t> read(256);
        QCOMPARE(master.read(0, read.data(), 256), I2cMaster::Result::Done);
        QVERIFY(read == cartridge.bytes());
    }

    // Bytes past the chip's end are refused before any bus write.
    void pastTheEnd()
    {
        Cartridge cartridge(emu::EepromWiring::Ea, 128, contents(128, 1), {});
        WindowPort port(*cartridge.window);
        I2cMaster master(port, i2cBusOf(I2cWiring::Ea), *eepromChipOfSize(128));
        uint8_t bytes[2] = {};
        QCOMPARE(master.read(127, bytes, 2), I2cMaster::Result::OutOfRange);
        QCOMPARE(master.write(128, bytes, 1), I2cMaster::Result::OutOfRange);
        QCOMPARE(port.busWrites, 0);
        QCOMPARE(port.reads, 0);
    }
};

QTEST_GUILESS_MAIN(I2cMasterTests)
#include "test_i2c_master.moc"
