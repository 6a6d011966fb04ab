// The part of a dump that both consoles share: checking the size, taking the
// dumper, the ROM buffer, and the tail (checks, safe save, CRC-32, report,
// closing status).
#include "core/DumpWorker.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/ChunkHasher.h"
#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/DumpReport.h"
#include "core/LearnedCartridges.h"
#include "core/VisibleText.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
std::atomic<int> bufferPoison{-1};
}   // namespace

void DumpWorker::setBufferPoison(int byte)
{
    bufferPoison = byte;
}

void DumpWorker::logReadError(uint32_t offset)
{
    tellFailure(tr("Read error at ROM offset 0x") + QString::number(offset, 16) + QLatin1Char('.'));
}

void DumpWorker::reportReadFailure(uint32_t offset)
{
    if (mapper().selectionFailed())
        tellFailure(tr("Paging command for bank %1 could not be sent.").arg(offset / mapper().blockSize()));
    else
        logReadError(offset);
}

uint32_t DumpWorker::largestReadable() const
{
    return std::min(uint32_t(profile().largestRomSize()), mapper().reach());
}

void DumpWorker::readProgress(uint32_t offset)
{
    const int64_t reads = std::max(plannedReads_, readIndex_ + 1);
    emit set_progress(int(int64_t(readIndex_) * rom_size + offset), int(reads * rom_size));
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
    if (!verdict.name.isEmpty() && verdict.hardware.known())
        emit hardware_found(verdict.hardware);
}

AlignedBuffer DumpWorker::allocateImage(size_t size)
{
    // Page-aligned for direct reads, in whole alignment units, and
    // deliberately not cleared: readCartridge fills every byte below the size.
    AlignedBuffer image = AlignedBuffer::uninitialized(roundUpToAlignUnit(std::max(size, bufferSize())));
    if (!image.valid())
        tellFailure(tr("Not enough memory for a ROM of %1 KB.").arg(size / 1024));
    else if (bufferPoison >= 0)
        std::memset(image.data(), bufferPoison, image.size());
    return image;
}

void DumpWorker::saveReport(const DumpJudgement &judgement, const DumpTrust &trust, const RomHashes &hashes,
                            const QDateTime &startedUtc, double seconds)
{
    const size_t size = size_t(rom_size);
    DumpReport report;
    const FoundDumper &dumper = foundDumper();
    report.addRun({startedUtc, dumper.drive, dumper.label, dumper.firmware, profile().fullName});
    report.addHeader(judgement);
    report.addFile(file_name, size, hashes);

    report.section(QStringLiteral("Verdict"));
    report.line(QStringLiteral("Trust"), trust.word());
    for (const QString &reason : trust.reasons)
        report.line(QStringLiteral("Reason"), reason);
    report.line(QStringLiteral("Verdict"), judgement.verdict.line);
    if (!judgement.verdict.source.isEmpty()) {
        report.line(QStringLiteral("List"), judgement.verdict.source);
        if (judgement.verdict.listed)
            report.line(QStringLiteral("List version"),
                        judgement.verdict.sourceVersion.isEmpty() ? tr("none given") : judgement.verdict.sourceVersion);
    }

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
    reportBeside(file_name, &report);
}

void DumpWorker::logNothingSaved()
{
    emit log(tr("Nothing was saved to ") + visiblePath(file_name));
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
    if (!beginMapping()) {
        logNothingSaved();
        finish(Outcome::Failed);
        return;
    }
    if (mapperFromCartridge() || !mapper_choice.isEmpty())
        emit log(mapperLine());
    if (size > mapper().reach()) {
        tellFailure(tr("Through the mapper \"%1\" a cartridge shows at most %2 KB; a larger one has another mapper.")
                        .arg(mapperInUse().name)
                        .arg(mapper().reach() / 1024));
        finish(Outcome::InvalidSize);
        return;
    }

    AlignedBuffer image = allocateImage(size);
    if (!image.valid()) {
        finish(Outcome::Failed);
        return;
    }

    // A second read is planned unless the policy says never; one that a
    // known dump makes needless ends the bar early.
    plannedReads_ = read_policy == ReadPolicy::Never ? 1 : 2;
    readIndex_ = 0;
    emit set_progress(1, plannedReads_ * rom_size);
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
    // What vouches for the first read: a known dump (a list, the built-in
    // table), which needs the hashes: waited for where lists are loaded
    // (hashed as the chunks arrived, they are all but in) or the policy
    // depends on them, else taken when they are in already. A header
    // checksum that agrees vouches for nothing: two flips of one data line
    // in opposite directions cancel in its sum. The first read is judged
    // once; that judgement stands when nothing changes the bytes.
    DumpJudgement judged;
    bool judgedFirst = false;
    if (outcome == ReadOutcome::Complete) {
        wholeReads_ = 1;
        const bool policyAsks = read_policy == ReadPolicy::WhenNotVerified;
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
                            judged.verdict.name.isEmpty());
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
    shownSize_ = 0;
    shownAtLeast_ = false;
    if (outcome == ReadOutcome::Complete && !knownDump)
        checkSizeShown(image.data(), size);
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
    if (!saveRunFile(file_name, image.data(), size, replace_existing, &why)) {
        emit log(tr("Save file error.") + visiblePath(file_name));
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
    // The built-in list weighs the SHA-1 too: a run that hashed nothing
    // still has the lists' verdict take it.
    const QByteArray sha1 = hashes.computed() ? hashes.sha1 : sha1Of(image.data(), size);
    const uint32_t crc = hashes.computed() ? hashes.crc32 : calcCrc32(image.data(), size);
    emit saved(file_name, rom_size, crc);
    emit log(tr("File CRC: 0x") + QString::number(crc, 16));
    reportStuckLines(image.data(), size);
    emit read_report(wholeReads_, unstable_, unstableBytes_, suspects_, int(settleBlockSize()));
    // The first read's judgement stands when the saved bytes are that read's.
    if (!judgedFirst || settled_)
        judged = judgeImage(profile(), known_dumps, image.data(), size, crc, sha1);
    reportJudgement(judged, image.data(), size);
    TrustFacts facts = judged.trustFacts(size);
    facts.settledBytes = unstableBytes_;
    facts.suspectLines = suspects_;
    facts.shownSize = shownSize_;
    facts.shownAtLeast = shownAtLeast_;
    const DumpTrust trust = classifyTrust(facts);
    emit trusted(int(trust.level), trust.reasons);
    if (hashes.computed())
        emit hashed(hexOf(hashes.md5), hexOf(hashes.sha1), hexOf(hashes.sha256));
    if (write_report)
        saveReport(judged, trust, hashes, startedUtc, double(took.nsecsElapsed()) / 1e9);
    else
        reportBeside(file_name, nullptr);
    finish(Outcome::Done);
}
