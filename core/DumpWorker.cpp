// The part of a dump that both consoles share: checking the size, taking the
// dumper, the ROM buffer, and the tail (checks, safe save, CRC-32, report,
// closing status).
#include "core/DumpWorker.h"

#include <algorithm>
#include <cstring>

#include "core/ChunkHasher.h"
#include "core/DumpReport.h"
#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/ReadSettling.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include "core/LearnedCartridges.h"
#include "core/VisibleText.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
// The start of the ROM read again before saving, to catch a swapped cartridge.
constexpr uint32_t kFirstBlock = 16384;

std::atomic<int> bufferPoison{-1};
}   // namespace

void DumpWorker::setBufferPoison(int byte)
{
    bufferPoison = byte;
}

void DumpWorker::logReadError(uint32_t offset)
{
    emit log(tr("Read error at ROM offset 0x") + QString::number(offset, 16) + QLatin1Char('.'));
}

void DumpWorker::imageFilled(size_t end)
{
    // Only a list's verdict may be wanted before the save (to skip a check
    // or a second read); without lists, hashing alongside would only slow
    // the reads, which at full speed move bytes faster than hashes take them.
    if (readingFirst_ && hasher_ && !known_dumps.isEmpty())
        hasher_->arrived(std::min(end, static_cast<size_t>(rom_size)));
}

const RomHashes &DumpWorker::takeVerdictHashes()
{
    if (hasher_) {
        verdictHashes_ = hasher_->result(size_t(rom_size));
        hasher_ = nullptr;
    }
    return verdictHashes_;
}

const RomHashes &DumpWorker::takeCatalogueHashes()
{
    if (catalogue_) {
        catalogueHashes_ = catalogue_->result(size_t(rom_size));
        catalogue_ = nullptr;
    }
    return catalogueHashes_;
}

void DumpWorker::reportJudgement(const DumpJudgement &judgement, const uint8_t *image, size_t size)
{
    const ConsoleProfile &console = profile();
    for (const QString &line : judgement.lines())
        emit log(line);
    if (judgement.header.found)
        emit header(judgement.headerFacts());
    const Verdict &verdict = judgement.verdict;
    if (settled_ && verdict.name.isEmpty())
        emit log(tr("This dump was settled by majority and nothing verifies it: clean the contacts and dump it again."));
    // A dump a list verified teaches its cartridge to later Info runs, by
    // the key Info identifies with.
    QString why;
    if (verdict.listed && size >= console.identifyLength &&
        !rememberLearnedCartridge({console.key, calcCrc32(image, console.identifyLength), quint32(size), verdict.name},
                                  &why))
        emit log(tr("The cartridge could not be remembered for later Info runs: ") + visibleText(why));
    emit this->verdict(verdict.name, verdict.source, QString::fromLatin1(verdict.sha1));
}

AlignedBuffer DumpWorker::allocateImage(size_t size)
{
    // Page-aligned for direct reads, in whole alignment units, and
    // deliberately not cleared: readCartridge fills every byte below the size.
    AlignedBuffer image = AlignedBuffer::uninitialized(roundUpToAlignUnit(std::max(size, bufferSize())));
    if (!image.valid())
        emit log(tr("Not enough memory for a ROM of %1 KB.").arg(size / 1024));
    else if (bufferPoison >= 0)
        std::memset(image.data(), bufferPoison, image.size());
    return image;
}


DumpWorker::ReadOutcome DumpWorker::readAgainAndSettle(uint8_t *image, size_t size)
{
    AlignedBuffer second = allocateImage(size);
    if (!second.valid())
        return ReadOutcome::Failed;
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
            emit log(tr("The cartridge reads unstably at 0x%1-0x%2; nothing was saved.")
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

void DumpWorker::saveReport(const DumpJudgement &judgement, const RomHashes &hashes, const QDateTime &startedUtc,
                            double seconds)
{
    const size_t size = size_t(rom_size);
    DumpReport report;
    const FoundDumper &dumper = foundDumper();
    report.addRun({startedUtc, dumper.drive, dumper.label, dumper.firmware, profile().fullName});
    report.addHeader(judgement);
    report.addFile(file_name, size, hashes);

    report.section(QStringLiteral("Verdict"));
    report.line(QStringLiteral("Verdict"), judgement.verdict.line);
    if (!judgement.verdict.source.isEmpty()) {
        report.line(QStringLiteral("List"), judgement.verdict.source);
        if (judgement.verdict.listed)
            report.line(QStringLiteral("List version"),
                        judgement.verdict.sourceVersion.isEmpty() ? tr("none given") : judgement.verdict.sourceVersion);
    }
    if (settled_ && judgement.verdict.name.isEmpty())
        report.line(QStringLiteral("Warning"),
                    tr("This dump was settled by majority and nothing verifies it: clean the contacts and dump it again."));

    report.section(QStringLiteral("Reads"));
    report.line(QStringLiteral("Read policy"), read_policy == ReadPolicy::Always  ? QStringLiteral("always")
                                               : read_policy == ReadPolicy::Never ? QStringLiteral("never")
                                                                                  : QStringLiteral("when not verified"));
    report.line(QStringLiteral("Whole reads"), QString::number(wholeReads_));
    report.line(QStringLiteral("Block size"), QString::number(settleBlockSize()));
    report.line(QStringLiteral("Reads of each block"),
                unstable_.isEmpty() ? QString::number(wholeReads_)
                                    : tr("%1, but those of the unstable ranges below").arg(wholeReads_));
    report.line(QStringLiteral("Unstable bytes"), QString::number(unstableBytes_));
    for (const QVariant &entry : unstable_) {
        const QVariantMap range = entry.toMap();
        report.line(QStringLiteral("Unstable range"),
                    QStringLiteral("0x%1-0x%2, %3 reads, %4")
                        .arg(range.value(QStringLiteral("start")).toUInt(), 0, 16)
                        .arg(range.value(QStringLiteral("end")).toUInt(), 0, 16)
                        .arg(range.value(QStringLiteral("reads")).toInt())
                        .arg(range.value(QStringLiteral("settled")).toBool() ? tr("settled") : tr("not settled")));
    }
    for (const QString &suspect : suspects_)
        report.line(QStringLiteral("Suspect line"), suspect.mid(suspect.indexOf(QLatin1Char(':')) + 2));

    report.addTiming(seconds, size);
    saveReportBeside(report, file_name);
}

void DumpWorker::logNothingSaved()
{
    emit log(tr("Nothing was saved to ") + visibleText(file_name));
}

DumpWorker::ReadOutcome DumpWorker::checkUnchangedSinceStart(uint8_t *image, size_t size, bool rereadTheStart)
{
    if (!rereadTheStart) {
        if (sameDumperAsFound())
            return ReadOutcome::Complete;
        emit log(tr("The cartridge or the dumper changed during the dump."));
        return ReadOutcome::Failed;
    }
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size, kFirstBlock));
    AlignedBuffer block(std::max<size_t>(kFirstBlock, bufferSize()));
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
        emit log(tr("The cartridge or the dumper changed during the dump."));
        return ReadOutcome::Failed;
    }
    if (differing == 0)
        return ReadOutcome::Complete;
    const uint32_t settleBlock = settleBlockSize();
    QMap<uint32_t, QByteArray> others;
    for (uint32_t offset = 0; offset < length; offset += settleBlock) {
        const uint32_t part = std::min(settleBlock, length - offset);
        if (std::memcmp(block.data() + offset, image + offset, part) != 0)
            others.insert(offset / settleBlock, QByteArray(reinterpret_cast<const char *>(block.data() + offset), int(part)));
    }
    return settleBlocks(image, size, others);
}

void DumpWorker::work()
{
    QElapsedTimer took;
    took.start();
    const QDateTime startedUtc = QDateTime::currentDateTimeUtc();
    const auto finish = [this](Outcome outcome) {
        releaseDumper();
        setOutcome(outcome);
        emit set_progress(1, 1);
        emit error(outcome == Outcome::Done ? 1 : 0);
    };

    // Checked once, here: every size below comes from this one.
    if (rom_size < 1 || rom_size > profile().largestRomSize()) {
        emit log(tr("Invalid ROM size."));
        finish(Outcome::InvalidSize);
        return;
    }
    const size_t size = static_cast<size_t>(rom_size);

    const Dumper dumper = takeDumper();
    if (dumper == Dumper::NotFound) {
        emit log(tr("Can not open dump device."));
        finish(Outcome::NoDumper);
        return;
    }
    if (reportDumperUnusable(dumper)) {
        finish(Outcome::DumperInUse);
        return;
    }

    AlignedBuffer image = allocateImage(size);
    if (!image.valid()) {
        finish(Outcome::Failed);
        return;
    }

    emit set_progress(1, rom_size);
    // The first read is hashed where a list, the report or the caller needs
    // its hashes; a second read only compares. Two threads: the CRC-32 and
    // SHA-1 that a list's verdict needs (as the chunks arrive, when lists
    // are loaded), and the MD5 and SHA-256 that only the report and the
    // caller need, while the file is saved. Neither is waited for before the
    // save unless the verdict decides something there. Both end before the
    // image does.
    std::unique_ptr<ChunkHasher> hasher;
    std::unique_ptr<ChunkHasher> catalogue;
    if (report_hashes || write_report || !known_dumps.isEmpty())
        hasher = std::make_unique<ChunkHasher>(image.data(), RomHasher::Crc32 | RomHasher::Sha1);
    if (report_hashes || write_report)
        catalogue = std::make_unique<ChunkHasher>(image.data(), RomHasher::Md5 | RomHasher::Sha256);
    hasher_ = hasher.get();
    catalogue_ = catalogue.get();
    verdictHashes_ = RomHashes();
    catalogueHashes_ = RomHashes();
    wholeReads_ = 0;
    settled_ = false;
    unstableBytes_ = 0;
    unstable_.clear();
    suspects_.clear();
    readingFirst_ = true;
    ReadOutcome outcome = readCartridge(image.data());
    readingFirst_ = false;
    // What vouches for the first read: its header's checksum, told at once,
    // or a known dump, which needs the hashes: waited for where lists are
    // loaded (hashed as the chunks arrived, they are all but in) or the
    // policy depends on them, else taken when they are in already. The
    // first read is judged once; that judgement stands when nothing changes
    // the bytes.
    DumpJudgement judged;
    bool judgedFirst = false;
    bool checksumVouches = false;
    if (outcome == ReadOutcome::Complete) {
        wholeReads_ = 1;
        checksumVouches = profile().checkChecksum(image.data(), size).result == ChecksumCheck::Result::Ok;
        const bool policyAsks = read_policy == ReadPolicy::WhenNotVerified && !checksumVouches;
        if (hasher_ && (policyAsks || !known_dumps.isEmpty() || hasher_->caughtUp(size))) {
            const RomHashes &first = takeVerdictHashes();
            judged = judgeImage(profile(), known_dumps, image.data(), size, first.crc32, first.sha1);
            judgedFirst = true;
        } else if (policyAsks) {
            // Nothing hashes this run: the built-in table may still know it.
            judged = judgeImage(profile(), known_dumps, image.data(), size, calcCrc32(image.data(), size),
                                sha1Of(image.data(), size));
        }
    } else {
        // Nothing of this read is hashed any further.
        hasher_ = nullptr;
        catalogue_ = nullptr;
    }
    // A second read where the policy asks for one; blocks that differ settle.
    const bool readAgain = read_policy == ReadPolicy::Always ||
                           (read_policy == ReadPolicy::WhenNotVerified && outcome == ReadOutcome::Complete &&
                            !checksumVouches && judged.verdict.name.isEmpty());
    if (outcome == ReadOutcome::Complete && readAgain && !cancelRequested())
        outcome = readAgainAndSettle(image.data(), size);
    // A cancel that came after the last read still saves nothing; so does a
    // dumper or cartridge that is no longer the one the dump began with.
    if (outcome == ReadOutcome::Complete && cancelRequested())
        outcome = ReadOutcome::Cancelled;
    // A first read that equals a known dump byte for byte is that dump,
    // whatever happened since: its start need not be read again, only the
    // dumper's identity checked.
    const bool knownDump = judgedFirst && !judged.verdict.name.isEmpty();
    if (outcome == ReadOutcome::Complete)
        outcome = checkUnchangedSinceStart(image.data(), size, !(knownDump && !settled_));
    emit read_report(wholeReads_, unstable_, unstableBytes_, suspects_, int(settleBlockSize()));
    if (outcome == ReadOutcome::Complete && cancelRequested())
        outcome = ReadOutcome::Cancelled;
    if (outcome != ReadOutcome::Complete) {
        if (outcome == ReadOutcome::Cancelled)
            emit log(tr("Dump cancelled."));
        logNothingSaved();
        finish(outcome == ReadOutcome::Cancelled ? Outcome::Cancelled : Outcome::Failed);
        return;
    }
    releaseDumper();

    // What is still to hash is hashed while the file is saved, mostly a
    // wait for the disk.
    for (ChunkHasher *pending : {hasher_, catalogue_}) {
        if (pending)
            pending->arrived(size);
    }
    std::string why;
    if (!saveFileSafely(file_name.toStdString(), image.data(), size, &why,
                        replace_existing ? Existing::Replace : Existing::Keep)) {
        emit log(tr("Save file error.") + visibleText(file_name));
        emit log(visibleText(QString::fromStdString(why)));
        finish(Outcome::SaveFailed);
        return;
    }
    // The hashes went on while the file was saved. Settled bytes are no
    // longer the first read's: what is saved is hashed whole.
    RomHashes hashes;
    const bool hashing = hasher || catalogue;
    if (hashing && settled_) {
        hashes = romHashesOf(image.data(), size);
    } else if (hashing) {
        hashes = takeVerdictHashes();
        const RomHashes &more = takeCatalogueHashes();
        hashes.md5 = more.md5;
        hashes.sha256 = more.sha256;
    }
    const QByteArray sha1 = hashes.sha1;
    const uint32_t crc = hashes.computed() ? hashes.crc32 : calcCrc32(image.data(), size);
    emit log(tr("Save file success.") + visibleText(file_name));
    emit log(tr("File CRC: 0x") + QString::number(crc, 16));
    emit saved(file_name, rom_size, crc);
    reportStuckLines(image.data(), size);
    emit read_report(wholeReads_, unstable_, unstableBytes_, suspects_, int(settleBlockSize()));
    // The first read's judgement stands when the saved bytes are that read's.
    if (!judgedFirst || settled_)
        judged = judgeImage(profile(), known_dumps, image.data(), size, crc, sha1);
    reportJudgement(judged, image.data(), size);
    if (hashes.computed())
        emit hashed(hexOf(hashes.md5), hexOf(hashes.sha1), hexOf(hashes.sha256));
    if (write_report)
        saveReport(judged, hashes, startedUtc, double(took.nsecsElapsed()) / 1e9);
    finish(Outcome::Done);
}
