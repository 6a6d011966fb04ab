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
        int firstUnsettled = -2;
        const QByteArray result = majorityOf(blocks, &unsettled, &firstUnsettled);
        QCOMPARE(uint8_t(result.at(1)), uint8_t(value));
        QCOMPARE(uint8_t(result.at(0)), uint8_t(0x11));
        // Fewer than three reads settle nothing, not even the bytes that agree.
        QCOMPARE(unsettled, reads.size() < 3 ? 3 : settled ? 0 : 1);
        QCOMPARE(firstUnsettled, reads.size() < 3 ? 0 : settled ? -1 : 1);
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

    // From one read: a line at one level over the whole ROM, or over the
    // shorter part of it that a caller asks to be held to.
    void stuckLines_data()
    {
        QTest::addColumn<CartridgeBus>("bus");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("atLeast");   // 0: a dump's own smallest length
        QTest::addColumn<QString>("stuck");   // "", "odd bit 7 = 0", "all bit 0 = 1", "even bit 2 = 1"
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("MD, sound") << CartridgeBus::SixteenBit << 131072 << 0 << "" << QStringList{};
        QTest::newRow("MD, D7 at 0") << CartridgeBus::SixteenBit << 131072 << 0 << "odd bit 7 = 0"
                                     << QStringList{"Suspect line: D7 (0 in every word of the ROM)."};
        QTest::newRow("MD, D10 at 1") << CartridgeBus::SixteenBit << 131072 << 0 << "even bit 2 = 1"
                                      << QStringList{"Suspect line: D10 (1 in every word of the ROM)."};
        QTest::newRow("SMS, D0 at 1") << CartridgeBus::EightBit << 65536 << 0 << "all bit 0 = 1"
                                      << QStringList{"Suspect line: D0 (1 in every byte of the ROM)."};
        QTest::newRow("smaller than 64 KiB tells nothing") << CartridgeBus::EightBit << 32768 << 0 << "all bit 0 = 1"
                                                           << QStringList{};
        QTest::newRow("SMS 32 KiB part, D6 at 1") << CartridgeBus::EightBit << 32768 << 32768 << "all bit 6 = 1"
                                                  << QStringList{"Suspect line: D6 (1 in every byte of the ROM)."};
        QTest::newRow("SMS 32 KiB part, sound") << CartridgeBus::EightBit << 32768 << 32768 << "" << QStringList{};
        QTest::newRow("MD 32 KiB part, D3 at 0") << CartridgeBus::SixteenBit << 32768 << 32768 << "odd bit 3 = 0"
                                                 << QStringList{"Suspect line: D3 (0 in every word of the ROM)."};
        QTest::newRow("shorter than the part asked tells nothing")
            << CartridgeBus::EightBit << 16384 << 32768 << "all bit 6 = 1" << QStringList{};
    }

    void stuckLines()
    {
        QFETCH(CartridgeBus, bus);
        QFETCH(int, size);
        QFETCH(int, atLeast);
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
        const QStringList found = atLeast ? stuckLinesOf(image.data(), image.size(), bus, size_t(atLeast))
                                          : stuckLinesOf(image.data(), image.size(), bus);
        QCOMPARE(found, lines);
    }

    // From one read: an address line that never rose. The Mega Drive's ROM
    // repeats from a power of two below the size its header promises; a
    // Master System ROM, read bank by bank, repeats within every bank.
    void repeatingAddressLines_data()
    {
        QTest::addColumn<CartridgeBus>("bus");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("promised");
        QTest::addColumn<int>("dropped");   // the address line at 0 in every read, -1: none
        QTest::addColumn<QStringList>("lines");
        const auto md = CartridgeBus::SixteenBit;
        const auto sms = CartridgeBus::EightBit;
        QTest::newRow("MD 2 MiB promised, A20 dropped")
            << md << 2097152 << 2097152 << 20
            << QStringList{"Suspect line: A20 (the ROM repeats from 0x100000, where its header promises 2048KB)."};
        QTest::newRow("MD 1.5 MiB promised, A20 dropped")
            << md << 1572864 << 1572864 << 20
            << QStringList{"Suspect line: A20 (the ROM repeats from 0x100000, where its header promises 1536KB)."};
        QTest::newRow("MD sound") << md << 2097152 << 2097152 << -1 << QStringList{};
        QTest::newRow("MD no size promised") << md << 2097152 << 0 << 20 << QStringList{};
        QTest::newRow("MD the header promises only the half") << md << 2097152 << 1048576 << 20 << QStringList{};
        QTest::newRow("SMS 256 KiB, A13 dropped")
            << sms << 262144 << 262144 << 13
            << QStringList{"Suspect line: A13 (the ROM repeats every 0x2000 bytes within each bank, where its "
                           "header promises 256KB)."};
        QTest::newRow("SMS 128 KiB, A9 dropped")
            << sms << 131072 << 131072 << 9
            << QStringList{"Suspect line: A9 (the ROM repeats every 0x200 bytes within each bank, where its "
                           "header promises 128KB)."};
        QTest::newRow("SMS sound") << sms << 262144 << 262144 << -1 << QStringList{};
        QTest::newRow("SMS an 8 KiB ROM repeats in its bank") << sms << 16384 << 8192 << 13 << QStringList{};
        // The banked reads repeat nothing within a bank when a line above
        // A13 drops: the Mega Drive's kind of repeat says nothing here.
        QTest::newRow("SMS a repeat above the bank") << sms << 2097152 << 2097152 << 20 << QStringList{};
    }

    void repeatingAddressLines()
    {
        QFETCH(CartridgeBus, bus);
        QFETCH(int, size);
        QFETCH(int, promised);
        QFETCH(int, dropped);
        QFETCH(QStringList, lines);
        std::vector<uint8_t> image = randomImage(size_t(size), 5);
        if (dropped >= 0) {
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = image[i & ~(size_t(1) << dropped)];
        }
        QCOMPARE(repeatingAddressLinesOf(image.data(), image.size(), uint32_t(promised), bus), lines);
    }
};

QTEST_GUILESS_MAIN(ReadSettlingTests)
#include "test_read_settling.moc"
