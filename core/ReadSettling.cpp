#include "core/ReadSettling.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("ReadSettling", text);
}

// The data line a bit of the byte at `offset` travels on.
int dataLine(uint32_t offset, int bit, CartridgeBus bus)
{
    return bus == CartridgeBus::SixteenBit && offset % 2 == 0 ? bit + 8 : bit;
}

constexpr size_t kStuckWindow = 65536;
}   // namespace

QByteArray majorityOf(const QVector<QByteArray> &reads, int *unsettled)
{
    int open = 0;
    if (reads.isEmpty()) {
        if (unsettled)
            *unsettled = 0;
        return QByteArray();
    }
    QByteArray result = reads.first();
    const int count = reads.size();
    for (int i = 0; i < result.size(); ++i) {
        std::array<int, 256> votes{};
        for (const QByteArray &read : reads)
            ++votes[uint8_t(read.at(i))];
        int best = 0;
        for (int value = 1; value < 256; ++value) {
            if (votes[size_t(value)] > votes[size_t(best)])
                best = value;
        }
        result[i] = char(best);
        if (votes[size_t(best)] < kMinimumAgreeingReads || 2 * votes[size_t(best)] <= count)
            ++open;
    }
    if (unsettled)
        *unsettled = open;
    return result;
}

QStringList suspectLinesOf(const QVector<Deviation> &deviations, const uint8_t *image, size_t size, CartridgeBus bus)
{
    QSet<uint32_t> unstable;
    for (const Deviation &d : deviations)
        unstable.insert(d.offset);
    if (unstable.isEmpty())
        return {};
    const int total = unstable.size();
    // Address lines: the byte read is the one at the offset with bit k cleared.
    const int lowest = bus == CartridgeBus::SixteenBit ? 1 : 0;
    const int highest = bus == CartridgeBus::SixteenBit ? 23 : 13;
    std::map<int, QSet<uint32_t>> dropped;
    std::map<int, QSet<uint32_t>> flipped;
    QSet<uint32_t> explained;
    for (const Deviation &d : deviations) {
        for (int k = lowest; k <= highest; ++k) {
            const uint32_t bit = 1u << k;
            if (!(d.offset & bit) || (d.offset & ~bit) >= size)
                continue;
            if (image[d.offset & ~bit] == d.seen && d.seen != d.settled)
                dropped[k].insert(d.offset);
        }
    }
    QStringList lines;
    for (const auto &entry : dropped) {
        const int count = entry.second.size();
        if (count >= 2 && 2 * count >= total) {
            lines << tr("Suspect line: A%1 (dropped in %2 of %3 unstable bytes).")
                         .arg(entry.first)
                         .arg(count)
                         .arg(total);
            explained += entry.second;
        }
    }
    // Data lines: the bits that differed, in bytes no address line explains.
    int rest = 0;
    QSet<uint32_t> counted;
    for (const Deviation &d : deviations) {
        if (explained.contains(d.offset))
            continue;
        if (!counted.contains(d.offset)) {
            counted.insert(d.offset);
            ++rest;
        }
        const uint8_t bits = uint8_t(d.settled ^ d.seen);
        for (int bit = 0; bit < 8; ++bit) {
            if (bits & (1u << bit))
                flipped[dataLine(d.offset, bit, bus)].insert(d.offset);
        }
    }
    QStringList dataLines;
    for (const auto &entry : flipped) {
        const int count = entry.second.size();
        if (count >= 1 && 2 * count > rest)
            dataLines << tr("Suspect line: D%1 (flipped in %2 of %3 unstable bytes).").arg(entry.first).arg(count).arg(rest);
    }
    // Many lines at once point at no line: a byte read wholly wrong.
    if (dataLines.size() <= 2)
        lines << dataLines;
    return lines;
}

QStringList stuckLinesOf(const uint8_t *image, size_t size, CartridgeBus bus)
{
    if (size < kStuckWindow)
        return {};
    const int lines = bus == CartridgeBus::SixteenBit ? 16 : 8;
    // For each line: the bits seen at 1 and at 0 over the bytes that carry it.
    std::array<bool, 16> seenOne{};
    std::array<bool, 16> seenZero{};
    for (size_t i = 0; i < size; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const int line = dataLine(uint32_t(i), bit, bus);
            (image[i] & (1u << bit) ? seenOne : seenZero)[size_t(line)] = true;
        }
    }
    QStringList found;
    const QString unit = bus == CartridgeBus::SixteenBit ? tr("word") : tr("byte");
    for (int line = lines - 1; line >= 0; --line) {
        if (seenOne[size_t(line)] != seenZero[size_t(line)])
            found << tr("Suspect line: D%1 (%2 in every %3 of the ROM).")
                         .arg(line)
                         .arg(seenOne[size_t(line)] ? 1 : 0)
                         .arg(unit);
    }
    return found;
}

QStringList repeatingAddressLinesOf(const uint8_t *image, size_t size, uint32_t promised, CartridgeBus bus)
{
    // A Master System ROM is read bank by bank: its address lines within a
    // bank are no bit of the ROM offset, so the halves compared here say
    // nothing of them.
    if (bus != CartridgeBus::SixteenBit)
        return {};
    const int highest = 23;
    const uint32_t end = std::min<uint64_t>(promised, size);
    for (int k = highest; k >= 13; --k) {
        const uint32_t half = 1u << k;
        // The line decides between the halves of the promised ROM.
        if (half >= end || promised <= half)
            continue;
        if (std::memcmp(image + half, image, end - half) == 0)
            return {tr("Suspect line: A%1 (the ROM repeats from 0x%2, where its header promises %3KB).")
                        .arg(k)
                        .arg(half, 0, 16)
                        .arg(promised / 1024)};
    }
    return {};
}
