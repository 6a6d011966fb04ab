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
}   // namespace

QByteArray majorityOf(const QVector<QByteArray> &reads, int *unsettled, int *firstUnsettled)
{
    int open = 0;
    int firstOpen = -1;
    if (firstUnsettled)
        *firstUnsettled = -1;
    if (reads.isEmpty()) {
        if (unsettled)
            *unsettled = 0;
        return QByteArray();
    }
    QByteArray result = reads.first();
    const int count = reads.size();
    QVector<const char *> bytes;
    for (const QByteArray &read : reads)
        bytes << read.constData();
    for (int i = 0; i < result.size(); ++i) {
        // Most bytes read the same every time: no votes to count.
        const char first = bytes[0][i];
        int agreeing = 1;
        for (int r = 1; r < count; ++r)
            agreeing += bytes[r][i] == first ? 1 : 0;
        uint8_t best = uint8_t(first);
        int votes = agreeing;
        if (agreeing < count) {
            // At most a handful of reads: count each value read; a tie
            // goes to the lower value.
            for (int r = 1; r < count; ++r) {
                const uint8_t value = uint8_t(bytes[r][i]);
                int same = 0;
                for (int q = 0; q < count; ++q)
                    same += uint8_t(bytes[q][i]) == value ? 1 : 0;
                if (same > votes || (same == votes && value < best)) {
                    best = value;
                    votes = same;
                }
            }
        }
        result[i] = char(best);
        if (votes < kMinimumAgreeingReads || 2 * votes <= count) {
            if (open++ == 0)
                firstOpen = i;
        }
    }
    if (unsettled)
        *unsettled = open;
    if (firstUnsettled)
        *firstUnsettled = firstOpen;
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

QStringList stuckLinesOf(const uint8_t *image, size_t size, CartridgeBus bus, size_t atLeast)
{
    if (size < atLeast || size == 0)
        return {};
    // Per lane (the Mega Drive's even and odd bytes, the Master System's
    // one): the bits any byte had at 1 and the bits every byte had at 1. A
    // line at one level has the same bit in both.
    const bool wide = bus == CartridgeBus::SixteenBit;
    std::array<uint8_t, 2> anyOne{};
    std::array<uint8_t, 2> allOne{0xFF, 0xFF};
    constexpr size_t kStride = 4096;
    for (size_t start = 0; start < size; start += kStride) {
        const size_t end = std::min(size, start + kStride);
        for (size_t i = start; i < end; ++i) {
            const size_t lane = wide ? i % 2 : 0;
            anyOne[lane] |= image[i];
            allOne[lane] &= image[i];
        }
        // Every line seen at both levels: nothing can be stuck.
        if (anyOne[0] == 0xFF && allOne[0] == 0 && (!wide || (anyOne[1] == 0xFF && allOne[1] == 0)))
            return {};
    }
    QStringList found;
    const QString unit = wide ? tr("word") : tr("byte");
    for (int line = (wide ? 16 : 8) - 1; line >= 0; --line) {
        // D8-D15 travel in the even bytes, D0-D7 in the odd ones.
        const size_t lane = wide && line < 8 ? 1 : 0;
        const uint8_t bit = uint8_t(1u << (line % 8));
        if ((anyOne[lane] & bit) == (allOne[lane] & bit))
            found << tr("Suspect line: D%1 (%2 in every %3 of the ROM).")
                         .arg(line)
                         .arg(allOne[lane] & bit ? 1 : 0)
                         .arg(unit);
    }
    return found;
}

namespace {
// The Master System's lines within a bank: every part of 2^(k+1) bytes of
// the promised ROM has its upper half equal to its lower half.
QStringList repeatingBankLinesOf(const uint8_t *image, size_t size, uint32_t promised)
{
    const size_t end = std::min<size_t>(promised, size);
    for (int k = 13; k >= 0; --k) {
        const uint32_t half = 1u << k;
        // The line decides between the halves of the promised ROM.
        if (2 * size_t(half) > end)
            continue;
        bool repeats = true;
        for (size_t part = 0; repeats && part + 2 * half <= end; part += 2 * half)
            repeats = std::memcmp(image + part + half, image + part, half) == 0;
        if (repeats)
            return {tr("Suspect line: A%1 (the ROM repeats every 0x%2 bytes within each bank, where its header "
                       "promises %3KB).")
                        .arg(k)
                        .arg(half, 0, 16)
                        .arg(promised / 1024)};
    }
    return {};
}
}   // namespace

QStringList repeatingAddressLinesOf(const uint8_t *image, size_t size, uint32_t promised, CartridgeBus bus)
{
    if (bus == CartridgeBus::EightBit)
        return repeatingBankLinesOf(image, size, promised);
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
