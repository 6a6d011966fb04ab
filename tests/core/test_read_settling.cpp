// Settling reads by majority, and naming the line at fault, on canned bytes.
#include <QtTest>

#include <random>

#include "core/ReadSettling.h"

Q_DECLARE_METATYPE(CartridgeBus)

namespace {
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

std::vector<uint8_t> randomImage(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> image(size);
    for (uint8_t &b : image)
        b = uint8_t(random());
    return image;
}
}   // namespace

class ReadSettlingTests : public QObject {
    Q_OBJECT
private slots:
    // Each read gives one byte: a value settles with at least three reads
    // behind it and more than half of them.
    void majority_data()
    {
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("settled");
        QTest::newRow("three agree") << QList<int>{5, 5, 5} << 5 << true;
        QTest::newRow("two reads differ") << QList<int>{5, 6} << 5 << false;
        QTest::newRow("two of three") << QList<int>{5, 6, 5} << 5 << false;
        QTest::newRow("three of four") << QList<int>{5, 6, 5, 5} << 5 << true;
        QTest::newRow("half is not more than half") << QList<int>{5, 6, 5, 6, 5, 6} << 5 << false;
        QTest::newRow("the later majority") << QList<int>{5, 5, 5, 6, 6, 6, 6} << 6 << true;
        QTest::newRow("three of eight, no majority") << QList<int>{1, 2, 3, 1, 2, 3, 1, 4} << 1 << false;
    }

    void majority()
    {
        QFETCH(QList<int>, reads);
        QFETCH(int, value);
        QFETCH(bool, settled);
        QVector<QByteArray> blocks;
        for (int r : reads)
            blocks << bytes({0x11, r, 0x22});   // the bytes around always agree
        int unsettled = -1;
        const QByteArray result = majorityOf(blocks, &unsettled);
        QCOMPARE(uint8_t(result.at(1)), uint8_t(value));
        QCOMPARE(uint8_t(result.at(0)), uint8_t(0x11));
        // Fewer than three reads settle nothing, not even the bytes that agree.
        QCOMPARE(unsettled, reads.size() < 3 ? 3 : settled ? 0 : 1);
    }

    // The line that explains the unstable bytes: a data line on its lane, or
    // an address line whose drop gives the byte at the offset with its bit
    // cleared.
    void suspectLines_data()
    {
        QTest::addColumn<CartridgeBus>("bus");
        QTest::addColumn<QString>("fault");   // "bit N", "addr K"
        QTest::addColumn<bool>("evenOffsets");
        QTest::addColumn<QString>("line");
        QTest::newRow("MD, bit 3 of even bytes") << CartridgeBus::SixteenBit << "bit 3" << true
                                                 << "Suspect line: D11 (flipped in 14 of 14 unstable bytes).";
        QTest::newRow("MD, bit 3 of odd bytes") << CartridgeBus::SixteenBit << "bit 3" << false
                                                << "Suspect line: D3 (flipped in 14 of 14 unstable bytes).";
        QTest::newRow("SMS, bit 7") << CartridgeBus::EightBit << "bit 7" << false
                                    << "Suspect line: D7 (flipped in 14 of 14 unstable bytes).";
        QTest::newRow("MD, A17 drops") << CartridgeBus::SixteenBit << "addr 17" << false
                                       << "Suspect line: A17 (dropped in 14 of 14 unstable bytes).";
        QTest::newRow("SMS, A13 drops") << CartridgeBus::EightBit << "addr 13" << true
                                        << "Suspect line: A13 (dropped in 14 of 14 unstable bytes).";
        QTest::newRow("whole bytes wrong name no line") << CartridgeBus::SixteenBit << "byte 255" << false << "";
    }

    void suspectLines()
    {
        QFETCH(CartridgeBus, bus);
        QFETCH(QString, fault);
        QFETCH(bool, evenOffsets);
        QFETCH(QString, line);
        const std::vector<uint8_t> image = randomImage(262144, 9);
        const int k = fault.section(' ', 1).toInt();
        QVector<Deviation> deviations;
        for (int i = 0; i < 14; ++i) {
            uint32_t offset = 0x20000 + 0x300 * uint32_t(i) + (evenOffsets ? 0 : 1);
            if (fault.startsWith("addr"))
                offset |= 1u << k;   // a byte whose address has the line high
            if (fault.startsWith("byte"))
                offset &= ~0x20000u;   // no address line explains these
            Deviation d;
            d.offset = offset;
            d.settled = image[offset];
            d.seen = fault.startsWith("bit")    ? uint8_t(d.settled ^ (1u << k))
                     : fault.startsWith("byte") ? uint8_t(d.settled ^ k)
                                                : image[offset & ~(1u << k)];
            if (d.seen == d.settled)
                continue;
            deviations << d;
        }
        QCOMPARE(deviations.size(), 14);
        const QStringList lines = suspectLinesOf(deviations, image.data(), image.size(), bus);
        QCOMPARE(lines, line.isEmpty() ? QStringList{} : QStringList{line});
    }

    // From one read: a line at one level over the whole ROM.
    void stuckLines_data()
    {
        QTest::addColumn<CartridgeBus>("bus");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("stuck");   // "", "odd bit 7 = 0", "all bit 0 = 1", "even bit 2 = 1"
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("MD, sound") << CartridgeBus::SixteenBit << 131072 << "" << QStringList{};
        QTest::newRow("MD, D7 at 0") << CartridgeBus::SixteenBit << 131072 << "odd bit 7 = 0"
                                     << QStringList{"Suspect line: D7 (0 in every word of the ROM)."};
        QTest::newRow("MD, D10 at 1") << CartridgeBus::SixteenBit << 131072 << "even bit 2 = 1"
                                      << QStringList{"Suspect line: D10 (1 in every word of the ROM)."};
        QTest::newRow("SMS, D0 at 1") << CartridgeBus::EightBit << 65536 << "all bit 0 = 1"
                                      << QStringList{"Suspect line: D0 (1 in every byte of the ROM)."};
        QTest::newRow("smaller than 64 KiB tells nothing") << CartridgeBus::EightBit << 32768 << "all bit 0 = 1"
                                                           << QStringList{};
    }

    void stuckLines()
    {
        QFETCH(CartridgeBus, bus);
        QFETCH(int, size);
        QFETCH(QString, stuck);
        QFETCH(QStringList, lines);
        std::vector<uint8_t> image = randomImage(size_t(size), 3);
        if (!stuck.isEmpty()) {
            const bool one = stuck.endsWith("1");
            const int bit = stuck.section(' ', 2, 2).toInt();
            for (size_t i = 0; i < image.size(); ++i) {
                if ((stuck.startsWith("odd") && i % 2 == 0) || (stuck.startsWith("even") && i % 2 == 1))
                    continue;
                image[i] = one ? uint8_t(image[i] | (1u << bit)) : uint8_t(image[i] & ~(1u << bit));
            }
        }
        QCOMPARE(stuckLinesOf(image.data(), image.size(), bus), lines);
    }

    // From one read: the ROM repeats from a power of two below the size its
    // header promises: the address line of that power never rose.
    void repeatingAddressLines_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("promised");
        QTest::addColumn<int>("repeatsFrom");   // 0: no repeat
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("2 MiB promised, repeats from 1 MiB")
            << 2097152 << 2097152 << 1048576
            << QStringList{"Suspect line: A20 (the ROM repeats from 0x100000, where its header promises 2048KB)."};
        QTest::newRow("1.5 MiB promised, repeats from 1 MiB")
            << 1572864 << 1572864 << 1048576
            << QStringList{"Suspect line: A20 (the ROM repeats from 0x100000, where its header promises 1536KB)."};
        QTest::newRow("sound") << 2097152 << 2097152 << 0 << QStringList{};
        QTest::newRow("no size promised") << 2097152 << 0 << 1048576 << QStringList{};
        QTest::newRow("the header promises only the half") << 2097152 << 1048576 << 1048576 << QStringList{};
    }

    void repeatingAddressLines()
    {
        QFETCH(int, size);
        QFETCH(int, promised);
        QFETCH(int, repeatsFrom);
        QFETCH(QStringList, lines);
        std::vector<uint8_t> image = randomImage(size_t(size), 5);
        if (repeatsFrom)
            std::copy(image.begin(), image.begin() + (size - repeatsFrom), image.begin() + repeatsFrom);
        QCOMPARE(repeatingAddressLinesOf(image.data(), image.size(), uint32_t(promised), CartridgeBus::SixteenBit), lines);
        // The Master System's banked reads tell nothing of this kind.
        QCOMPARE(repeatingAddressLinesOf(image.data(), image.size(), uint32_t(promised), CartridgeBus::EightBit),
                 QStringList{});
    }
};

QTEST_GUILESS_MAIN(ReadSettlingTests)
#include "test_read_settling.moc"
