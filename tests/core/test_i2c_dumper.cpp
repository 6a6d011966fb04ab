// The I2C master on the dumper's own files: the emulated dumper mounted
// through FUSE with a serial EEPROM on the cartridge, reached through the
// device link as a real dumper is. What the master costs there: one bus
// write (a command sector) per line change, one 1 KiB read of DUMP.ROM per
// bit read.
#include <QtTest>

#include <algorithm>
#include <set>

#include "EmulatedDumper.h"
#include "I2cResultText.h"
#include "core/EepromChip.h"
#include "core/I2cDumperPort.h"
#include "core/I2cMaster.h"
#include "device/DeviceLink.h"
#include "emulator/SyntheticCartridge.h"

Q_DECLARE_METATYPE(I2cWiring)

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 41 + 9 + (i >> 8));
    return bytes;
}

}   // namespace

class I2cDumperTests : public QObject {
    Q_OBJECT
private slots:
    // A read to the chip's end, a write across a page's end and its read
    // back, on each wiring: the save's file holds the write.
    void readAndWriteThroughTheFiles_data()
    {
        QTest::addColumn<I2cWiring>("wiring");
        QTest::addColumn<QString>("emulated");
        QTest::addColumn<uint32_t>("size");
        QTest::newRow("Sega, X24C01") << I2cWiring::Sega << "sega" << 128u;
        QTest::newRow("Acclaim, 24C02") << I2cWiring::Acclaim << "acclaim" << 256u;
        QTest::newRow("EA, X24C01") << I2cWiring::Ea << "ea" << 128u;
        QTest::newRow("Codemasters, 24C16") << I2cWiring::Codemasters << "codemasters" << 2048u;
        QTest::newRow("Acclaim, 24C64") << I2cWiring::Acclaim << "acclaim" << 8192u;
    }

    void readAndWriteThroughTheFiles()
    {
        QFETCH(I2cWiring, wiring);
        QFETCH(QString, emulated);
        QFETCH(uint32_t, size);
        REQUIRE_FUSE();
        std::vector<uint8_t> image = testCartridge(EmulatorOptions::Console::MegaDrive, 1048576);
        QVERIFY(setMegaDriveRamField(image, 0xE8, 0x200001, 0x200001));
        QTemporaryDir files;
        QByteArray bytes = pattern(int(size));
        const QString saveFile = files.filePath("eeprom.bin");
        QVERIFY(writeBytes(saveFile, bytes));
        EmulatorOptions options = emulatorOptions(EmulatorOptions::Console::MegaDrive);
        options.eeprom = emulated.toStdString();
        options.eepromBytes = size;
        options.sramPath = saveFile.toStdString();
        EmulatedDumper dumper;
        std::string error;
        QVERIFY2(dumper.start(image, options, &error), error.c_str());
        QCOMPARE(findDevice(CurrentDevice.driveLetter), 1);

        const I2cBus bus = i2cBusOf(wiring);
        const EepromChip chip = *eepromChipOfSize(size);
        I2cDumperPort port;
        I2cMaster master(port, bus, chip);

        const uint32_t tail = 40;
        QByteArray read(int(tail), '\0');
        QCOMPARE(master.read(size - tail, reinterpret_cast<uint8_t *>(read.data()), tail), I2cMaster::Result::Done);
        QCOMPARE(read, bytes.right(int(tail)));
        // One read of the window per bit read: the acknowledges of the
        // addressing bytes, then the data bits.
        const int addressing = size == 128 ? 1 : size <= 2048 ? 3 : 4;
        const std::vector<RecordedDumpRead> reads = dumper.emulator.dumpReads();
        QCOMPARE(int(reads.size()), addressing + 8 * int(tail));
        const uint32_t block = bus.sdaIn.byteAddress / 1024 * 1024;
        for (const RecordedDumpRead &r : reads)
            QVERIFY(r.offset == block && r.length == 1024);

        QByteArray data = pattern(11);
        std::reverse(data.begin(), data.end());
        const uint32_t at = 2 * chip.pageBytes - 4;
        QCOMPARE(master.write(at, reinterpret_cast<const uint8_t *>(data.constData()), uint32_t(data.size())),
                 I2cMaster::Result::Done);
        bytes.replace(int(at), data.size(), data);
        QCOMPARE(fileBytes(saveFile), bytes);
        QByteArray back(data.size(), '\0');
        QCOMPARE(master.read(at, reinterpret_cast<uint8_t *>(back.data()), uint32_t(back.size())),
                 I2cMaster::Result::Done);
        QCOMPARE(back, data);

        // Every command went to the word of the lines, was carried out, and
        // moved one line.
        const std::vector<RecordedCommand> commands = dumper.emulator.commands();
        QVERIFY(!commands.empty());
        std::set<uint32_t> words;
        for (const RecordedCommand &c : commands) {
            QCOMPARE(QString::fromStdString(c.status), QString("ok"));
            words.insert(c.busAddress);
        }
        QCOMPARE(words, (std::set<uint32_t>{bus.sclOut.wordAddress}));
        for (size_t i = 1; i < commands.size(); ++i)
            QCOMPARE(__builtin_popcount(unsigned(commands[i].value ^ commands[i - 1].value)), 1);
        // The lines are left idle: both high.
        const uint16_t last = commands.back().value;
        QVERIFY((last >> bus.sclOut.bit) & 1);
        QVERIFY((last >> bus.sdaOut.bit) & 1);
    }
};

QTEST_GUILESS_MAIN(I2cDumperTests)
#include "test_i2c_dumper.moc"
