// A dump's reads beyond the first: the second read and the settling of
// blocks whose reads differ, the check that the start still reads the same
// before saving, and the lines of the cartridge bus named at fault.
#include "core/DumpWorker.h"

#include <QSet>

#include <algorithm>
#include <cstring>

#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/ReadSettling.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
// The start of the ROM read again before saving, to catch a swapped
// cartridge: as many bytes on the bus on every console (an 8-bit
// cartridge's byte lane moves two for each of its bytes), and at least the
// first KiBs that tell one game from another.
constexpr uint32_t kFirstBlockOnTheBus = 16384;
}   // namespace

DumpWorker::ReadOutcome DumpWorker::readAgainAndSettle(uint8_t *image, size_t size)
{
    AlignedBuffer second = allocateImage(size);
    if (!second.valid())
        return ReadOutcome::Failed;
    readIndex_ = wholeReads_;
    const ReadOutcome again = readCartridge(second.data());
    if (again != ReadOutcome::Complete)
        return again;
    ++wholeReads_;
    const uint32_t block = settleBlockSize();
    QMap<uint32_t, QByteArray> differing;
    for (size_t offset = 0; offset < size; offset += block) {
        const size_t length = std::min<size_t>(block, size - offset);
        if (std::memcmp(image + offset, second.data() + offset, length) != 0)
            differing.insert(uint32_t(offset / block),
                             QByteArray(reinterpret_cast<const char *>(second.data() + offset), int(length)));
    }
    return differing.isEmpty() ? ReadOutcome::Complete : settleBlocks(image, size, differing);
}

DumpWorker::ReadOutcome DumpWorker::settleBlocks(uint8_t *image, size_t size, const QMap<uint32_t, QByteArray> &others)
{
    const uint32_t block = settleBlockSize();
    int differingBytes = 0;
    for (auto it = others.begin(); it != others.end(); ++it) {
        const uint8_t *first = image + size_t(it.key()) * block;
        for (int i = 0; i < it.value().size(); ++i)
            differingBytes += first[i] != uint8_t(it.value().at(i)) ? 1 : 0;
    }
    // The first read's bytes are about to change, and the settled image is
    // hashed whole once saved: a hasher that has been reading them (the
    // verdict's, with lists loaded) ends first; one given nothing yet is
    // dropped without hashing.
    if (!known_dumps.isEmpty())
        takeVerdictHashes();
    hasher_ = nullptr;
    catalogue_ = nullptr;
    emit log(tr("Unstable reads: %1 bytes in %2 blocks differed; reading them again.")
                 .arg(differingBytes)
                 .arg(others.size()));
    AlignedBuffer buffer(roundUpToAlignUnit(block));
    if (!buffer.valid())
        return ReadOutcome::Failed;
    QVector<Deviation> deviations;
    for (auto it = others.begin(); it != others.end(); ++it) {
        const uint32_t offset = it.key() * block;
        const int length = it.value().size();
        // Only the part of the block where the two reads differ is read
        // again, in whole alignment units: the bytes around it read the
        // same twice, as every byte of a block that did not differ.
        const uint8_t *first = image + offset;
        const uint8_t *second = reinterpret_cast<const uint8_t *>(it.value().constData());
        int from = 0;
        while (from < length && first[from] == second[from])
            ++from;
        int to = length;
        while (to > from && first[to - 1] == second[to - 1])
            --to;
        from = from / int(kAlignUnit) * int(kAlignUnit);
        to = std::min(length, int(roundUpToAlignUnit(size_t(to))));
        const int span = to - from;
        QVector<QByteArray> reads{QByteArray(reinterpret_cast<const char *>(first + from), span),
                                  QByteArray(reinterpret_cast<const char *>(second + from), span)};
        int unsettled = span;
        QByteArray settled;
        while (unsettled > 0 && reads.size() < kMostReadsOfABlock) {
            if (cancelRequested())
                return ReadOutcome::Cancelled;
            bool read;
            {
                DeviceCall call(*this);
                read = readSpan(offset + uint32_t(from), uint32_t(roundUpToAlignUnit(size_t(span))), buffer.data());
            }
            if (!read) {
                logReadError(offset + uint32_t(from));
                return ReadOutcome::Failed;
            }
            reads << QByteArray(reinterpret_cast<const char *>(buffer.data()), span);
            settled = majorityOf(reads, &unsettled);
        }
        unstable_ << QVariantMap{{"start", offset},
                                 {"end", offset + uint32_t(length) - 1},
                                 {"reads", reads.size()},
                                 {"settled", unsettled == 0}};
        if (unsettled > 0) {
            tellFailure(tr("The cartridge reads unstably at 0x%1-0x%2; nothing was saved.")
                         .arg(offset, 0, 16)
                         .arg(offset + uint32_t(length) - 1, 0, 16));
            return ReadOutcome::Failed;
        }
        const uint32_t start = offset + uint32_t(from);
        for (const QByteArray &read : reads) {
            for (int i = 0; i < span; ++i) {
                if (read.at(i) != settled.at(i))
                    deviations << Deviation{start + uint32_t(i), uint8_t(settled.at(i)), uint8_t(read.at(i))};
            }
        }
        std::memcpy(image + start, settled.constData(), size_t(span));
    }
    QSet<uint32_t> settledOffsets;
    for (const Deviation &d : deviations)
        settledOffsets.insert(d.offset);
    unstableBytes_ += settledOffsets.size();
    settled_ = true;
    emit log(tr("Settled by majority: %1 bytes.").arg(settledOffsets.size()));
    const QStringList lines = suspectLinesOf(deviations, image, size, profile().bus);
    for (const QString &line : lines)
        emit log(line);
    suspects_ += lines;
    emit log(tr("Clean the cartridge's contacts and dump again."));
    return ReadOutcome::Complete;
}

void DumpWorker::reportStuckLines(const uint8_t *image, size_t size)
{
    if (isBlankImage(image, size))
        return;   // a blank window is told by the verdict
    const HeaderSummary stated = profile().readHeader(image, size);
    // A Master System header sits near the end of the second 16 KiB, which
    // a dropped line within the bank hides: the size dumped is the promise.
    const uint32_t promised = stated.found && stated.romSize ? stated.romSize
                              : profile().bus == CartridgeBus::EightBit ? uint32_t(size)
                                                                       : 0;
    QStringList lines = stuckLinesOf(image, size, profile().bus);
    lines += repeatingAddressLinesOf(image, size, promised, profile().bus);
    if (lines.isEmpty())
        return;
    for (const QString &line : lines)
        emit log(line);
    emit log(tr("Clean the cartridge's contacts and dump again."));
    suspects_ += lines;
}


DumpWorker::ReadOutcome DumpWorker::checkUnchangedSinceStart(uint8_t *image, size_t size, bool rereadTheStart)
{
    if (!rereadTheStart) {
        if (sameDumperAsFound())
            return ReadOutcome::Complete;
        tellFailure(tr("The cartridge or the dumper changed during the dump."));
        return ReadOutcome::Failed;
    }
    const uint32_t firstBlock = profile().bus == CartridgeBus::EightBit ? kFirstBlockOnTheBus / 2 : kFirstBlockOnTheBus;
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size, firstBlock));
    AlignedBuffer block(std::max<size_t>(kFirstBlockOnTheBus, bufferSize()));
    bool same = block.valid() && sameDumperAsFound();
    if (same) {
        DeviceCall call(*this);
        same = rereadStart(block.data(), length);
    }
    // A swapped cartridge reads differently in most of its bytes; a few
    // bits that flip are a worn contact, settled like any other block.
    int differing = 0;
    for (uint32_t i = 0; same && i < length; ++i)
        differing += block.data()[i] != image[i] ? 1 : 0;
    if (!same || 2 * differing > int(length)) {
        tellFailure(tr("The cartridge or the dumper changed during the dump."));
        return ReadOutcome::Failed;
    }
    if (differing == 0)
        return ReadOutcome::Complete;
    if (wholeReads_ < 2) {
        // The start reads differently, and nothing else of the ROM was ever
        // read twice: the rest may differ as well. The whole ROM is read
        // again and compared before anything is settled.
        emit log(tr("The start of the ROM reads differently now; reading the whole ROM again."));
        const ReadOutcome again = readAgainAndSettle(image, size);
        if (again != ReadOutcome::Complete)
            return again;
        if (sameDumperAsFound())
            return ReadOutcome::Complete;
        tellFailure(tr("The cartridge or the dumper changed during the dump."));
        return ReadOutcome::Failed;
    }
    const uint32_t settleBlock = settleBlockSize();
    QMap<uint32_t, QByteArray> others;
    for (uint32_t offset = 0; offset < length; offset += settleBlock) {
        const uint32_t part = std::min(settleBlock, length - offset);
        if (std::memcmp(block.data() + offset, image + offset, part) != 0)
            others.insert(offset / settleBlock, QByteArray(reinterpret_cast<const char *>(block.data() + offset), int(part)));
    }
    return settleBlocks(image, size, others);
}
