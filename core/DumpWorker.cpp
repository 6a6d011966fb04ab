// The part of a dump that both consoles share: checking the size, taking the
// dumper, the ROM buffer, and the tail (checks, safe save, CRC-32, report,
// closing status).
#include "core/DumpWorker.h"

#include <algorithm>
#include <cstring>

#include "core/ChunkHasher.h"
#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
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
    if (hasher_)
        hasher_->arrived(std::min(end, static_cast<size_t>(rom_size)));
}

void DumpWorker::reportJudgement(const uint8_t *image, size_t size, uint32_t crc, const QByteArray &sha1)
{
    const ConsoleProfile &console = profile();
    const DumpJudgement judgement = judgeImage(console, known_dumps, image, size, crc, sha1);
    for (const QString &line : judgement.lines())
        emit log(line);
    if (judgement.header.found)
        emit header(judgement.headerFacts());
    const Verdict &verdict = judgement.verdict;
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

DumpWorker::ReadOutcome DumpWorker::readAgainAndCompare(const uint8_t *image, size_t size)
{
    AlignedBuffer second = allocateImage(size);
    if (!second.valid())
        return ReadOutcome::Failed;
    const ReadOutcome again = readCartridge(second.data());
    if (again != ReadOutcome::Complete)
        return again;
    const auto difference = std::mismatch(image, image + size, second.data());
    if (difference.first == image + size)
        return ReadOutcome::Complete;
    emit log(tr("The two reads differ at ROM offset 0x%1: clean the cartridge contacts and try again.")
                 .arg(difference.first - image, 0, 16));
    return ReadOutcome::Failed;
}

void DumpWorker::logNothingSaved()
{
    emit log(tr("Nothing was saved to ") + visibleText(file_name));
}

bool DumpWorker::unchangedSinceStart(const uint8_t *image, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size, kFirstBlock));
    AlignedBuffer block(std::max<size_t>(kFirstBlock, bufferSize()));
    bool same = block.valid() && sameDumperAsFound();
    if (same) {
        DeviceCall call(*this);
        same = rereadStart(block.data(), length) && std::memcmp(block.data(), image, length) == 0;
    }
    if (!same)
        emit log(tr("The cartridge or the dumper changed during the dump."));
    return same;
}

void DumpWorker::work()
{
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
    // The first read is hashed as it arrives, where a list or the report
    // needs the hash; a second read only compares.
    std::unique_ptr<ChunkHasher> hasher;
    if (report_sha1 || !known_dumps.isEmpty())
        hasher = std::make_unique<ChunkHasher>(image.data());
    hasher_ = hasher.get();
    ReadOutcome outcome = readCartridge(image.data());
    hasher_ = nullptr;
    const QByteArray sha1 = hasher && outcome == ReadOutcome::Complete ? hasher->result(size) : QByteArray();
    hasher.reset();
    if (outcome == ReadOutcome::Complete && verify_read && !cancelRequested())
        outcome = readAgainAndCompare(image.data(), size);
    // A cancel that came after the last read still saves nothing; so does a
    // dumper or cartridge that is no longer the one the dump began with.
    if (outcome == ReadOutcome::Complete && cancelRequested())
        outcome = ReadOutcome::Cancelled;
    if (outcome == ReadOutcome::Complete && !unchangedSinceStart(image.data(), size))
        outcome = ReadOutcome::Failed;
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

    std::string why;
    if (!saveFileSafely(file_name.toStdString(), image.data(), size, &why,
                        replace_existing ? Existing::Replace : Existing::Keep)) {
        emit log(tr("Save file error.") + visibleText(file_name));
        emit log(visibleText(QString::fromStdString(why)));
        finish(Outcome::SaveFailed);
        return;
    }
    const uint32_t crc = calcCrc32(image.data(), size);
    emit log(tr("Save file success.") + visibleText(file_name));
    emit log(tr("File CRC: 0x") + QString::number(crc, 16));
    emit saved(file_name, rom_size, crc);
    reportJudgement(image.data(), size, crc, sha1);
    finish(Outcome::Done);
}
