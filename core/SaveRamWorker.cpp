/*
 * Runs one save RAM job from finding the device to releasing it, and reports through signals and
 * an outcome. The order is kept in work: the ROM check, the RAM's layout, the save file's size,
 * then mapping, reading twice and, for a write, backup, write and read back. The console's own
 * steps are virtual calls, made inside a DeviceCall scope. The outcome starts as Done once a
 * device is found, and a step that fails or is cancelled overwrites it. A read's result stays in
 * memory until the ROM is mapped back and the device released, and only then goes to its file.
 */
#include "core/SaveRamWorker.h"

#include <algorithm>

#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/DumpReport.h"
#include "core/OutsideFile.h"
#include "core/ReadSettling.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"

namespace {
QString hexCrc(uint32_t crc)
{
    return QStringLiteral("0x") + QString::number(crc, 16);
}

// Gives the index of the first differing byte, or -1 when there is none. The second array must be
// at least as long as the first, because this form of std::mismatch takes its end from the first
// alone.
int firstDifference(const QByteArray &a, const QByteArray &b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? -1 : int(at.first - a.begin());
}
}   // namespace

// The signal goes out at multiples of 256 and at the last byte, so 8192 bytes reported one by one
// raise 32 signals. The cancel request is looked at on every call, so a write can stop between any
// two bytes.
bool SaveRamWorker::byteWritten(uint32_t done, uint32_t total)
{
    deviceAnswered();
    if (done % 256 == 0 || done == total)
        emit set_progress(int(done), int(total));
    return !cancelRequested();
}

void SaveRamWorker::logFailure(const QString &line)
{
    tellFailure(line);
    setOutcome(Outcome::Failed);
}

// The save travels on the same data lines as the ROM: one stuck at a level
// reads every save wrong (and twice the same, so the two reads agree). Such
// a save is neither saved nor kept as a backup before a write.
bool SaveRamWorker::romReadsSound()
{
    // Data lines are the same at every address: a sample that shows each
    // at both levels clears them all. Otherwise the check's whole part of
    // the ROM is read and judged.
    QByteArray rom;
    bool read;
    {
        DeviceCall call(*this);
        read = readRomSample(rom);
    }
    const auto stuckLinesIn = [this](const QByteArray &bytes) {
        // The length is also passed as the least length to judge, since the default of 64 KiB
        // would leave the 32 KiB part, or a short sample, unjudged.
        const size_t size = size_t(bytes.size());
        return stuckLinesOf(reinterpret_cast<const uint8_t *>(bytes.constData()), size, profile().bus, size);
    };
    // An empty sample shows no line at both levels, so it does not count as a pass and the larger
    // read follows.
    if (read && !rom.isEmpty() && stuckLinesIn(rom).isEmpty())
        return true;
    if (read) {
        rom = QByteArray(int(kRomCheckBytes), '\0');
        DeviceCall call(*this);
        read = readRomStart(reinterpret_cast<uint8_t *>(rom.data()), kRomCheckBytes);
    }
    if (!read) {
        logFailure(tr("The cartridge's ROM could not be read; nothing was read from or written to its save RAM."));
        return false;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(rom.constData());
    // Every line at one level is no line at fault: no cartridge answers.
    if (isBlankImage(bytes, kRomCheckBytes)) {
        logFailure(tr("The cartridge's ROM reads 0x%1 in every byte: no cartridge answers. Nothing was read from "
                      "or written to its save RAM.")
                       .arg(QLatin1String(bytes[0] == 0xFF ? "FF" : "00")));
        return false;
    }
    const QStringList lines = stuckLinesIn(rom);
    if (lines.isEmpty())
        return true;
    emit log(tr("A data line reads at one level in every byte of the cartridge's ROM, and would read the save "
                "wrong too. Nothing was read from or written to its save RAM."));
    for (const QString &line : lines)
        emit log(line);
    logFailure(tr("Clean the cartridge's contacts and dump again."));
    return false;
}

bool SaveRamWorker::readWhole(QByteArray &into)
{
    DeviceCall call(*this);
    return readRam(0, reinterpret_cast<uint8_t *>(into.data()), uint32_t(into.size()));
}

void SaveRamWorker::readFailed()
{
    if (cancelRequested())
        setOutcome(Outcome::Cancelled);
    else
        logFailure(tr("The save RAM could not be read."));
}

// Fills ram with the save, or returns false with the outcome already set. The check that RAM
// answers comes between the two reads, so a cartridge that fails it is refused before the second
// read.
bool SaveRamWorker::readTwice(QByteArray &ram, uint32_t bytes)
{
    QByteArray again(int(bytes), '\0');
    ram = QByteArray(int(bytes), '\0');
    if (!readWhole(ram)) {
        readFailed();
        return false;
    }
    QString refusal;
    {
        DeviceCall call(*this);
        refusal = checkRamAnswered(reinterpret_cast<const uint8_t *>(ram.constData()), bytes);
    }
    if (!refusal.isEmpty()) {
        logFailure(refusal);
        return false;
    }
    if (!readWhole(again)) {
        readFailed();
        return false;
    }
    wholeReads_ = 2;
    if (firstDifference(ram, again) < 0)
        return true;
    const Settling settling = settleByMajority(ram, again, true);
    wholeReads_ = settling.reads;
    switch (settling.end) {
    case Settling::End::Settled: return true;
    case Settling::End::Unsettled:
        logFailure(tr("The save RAM reads differently between two reads at offset 0x%1.")
                       .arg(settling.unsettledAt, 0, 16));
        return false;
    case Settling::End::ReadFailed: readFailed(); return false;
    case Settling::End::Cancelled: setOutcome(Outcome::Cancelled); return false;
    }
    return false;
}

// Bytes that read differently are read again, as a ROM's blocks are, until
// each has a value that at least three reads and more than half of them
// gave, in kMostReadsOfABlock whole reads at most; then `ram` holds those
// values and the log says how many bytes settled. Only the bytes from the
// first to the last that differed are read again and counted: those around
// them read the same twice (a serial EEPROM is slow to read whole).
SaveRamWorker::Settling SaveRamWorker::settleByMajority(QByteArray &ram, const QByteArray &again, bool mayCancel)
{
    // Both callers come here only after finding a difference, so from is never -1 and the span has
    // at least one byte. If offsets 100 and 103 differ, from is 100, to becomes 104 and the span
    // is 4 bytes.
    const int from = firstDifference(ram, again);
    int to = ram.size();
    while (to > from && ram.at(to - 1) == again.at(to - 1))
        --to;
    const int span = to - from;
    QVector<QByteArray> reads{ram.mid(from, span), again.mid(from, span)};
    QByteArray next(span, '\0');
    QByteArray settled;
    int unsettled = span;
    int firstOpen = 0;
    Settling settling;
    // At least one more read is always attempted, as two reads can never give three equal values.
    // A byte read as A, B, A is still open with two votes; a fourth A settles it with 3 of 4. The
    // loop gives up at eight reads.
    while (unsettled > 0 && reads.size() < kMostReadsOfABlock) {
        if (mayCancel && cancelRequested()) {
            settling.end = Settling::End::Cancelled;
            return settling;
        }
        bool read;
        {
            DeviceCall call(*this);
            read = readRam(uint32_t(from), reinterpret_cast<uint8_t *>(next.data()), uint32_t(span));
        }
        if (!read) {
            // A false from readRam means a failure or a cancel, so the request is looked at again
            // to tell them apart. Where cancelling is not allowed, both count as a failed read.
            settling.end = mayCancel && cancelRequested() ? Settling::End::Cancelled : Settling::End::ReadFailed;
            return settling;
        }
        // The vector's copy shares its bytes with next until the following next.data() detaches
        // it, so a later read does not overwrite an earlier one.
        reads << next;
        settling.reads = reads.size();
        settled = majorityOf(reads, &unsettled, &firstOpen);
    }
    if (unsettled > 0) {
        settling.end = Settling::End::Unsettled;
        // The open byte is counted from the start of the span; adding from makes it an offset in
        // the RAM.
        settling.unsettledAt = from + firstOpen;
        return settling;
    }
    // Counts the bytes that varied, not the span: with 100 and 103 unstable and 101 and 102
    // steady, 2 is logged, not 4.
    int differing = 0;
    for (int i = 0; i < span; ++i) {
        const bool varied = std::any_of(reads.begin(), reads.end(),
                                        [&](const QByteArray &read) { return read.at(i) != settled.at(i); });
        differing += varied ? 1 : 0;
    }
    ram.replace(from, span, settled);
    settledBytes_ += differing;
    emit log(tr("Settled by majority: %1 bytes.").arg(differing));
    return settling;
}

void SaveRamWorker::work()
{
    took_.start();
    startedUtc_ = QDateTime::currentDateTimeUtc();
    wholeReads_ = 0;
    settledBytes_ = 0;
    const Dumper dumper = takeDumper();
    if (dumper == Dumper::NotFound) {
        emit log(tr("Can not open dump device."));
        setOutcome(Outcome::NoDumper);
        return;
    }
    if (reportDumperUnusable(dumper))
        return;
    setOutcome(Outcome::Done);
    if (!romReadsSound()) {
        releaseDumper();
        return;
    }

    Layout layout;
    {
        DeviceCall call(*this);
        layout = findRam(ram_size > 0 ? uint32_t(ram_size) : 0);
    }
    // Past this check the size is 1 to 65536 bytes, so the buffers below are never empty and the
    // casts to int cannot overflow.
    if (!layout.refusal.isEmpty() || layout.bytes == 0 || layout.bytes > kMaxRamBytes) {
        logFailure(layout.refusal.isEmpty() ? tr("The save RAM's size is not one this client can read.")
                                            : layout.refusal);
        releaseDumper();
        return;
    }
    // A save that does not fit the RAM is refused before anything is written.
    QByteArray save;
    // The file is loaded before the RAM is mapped in, so an unreadable file or a wrong size ends
    // the run with nothing to map back.
    if (job == Job::Write) {
        QString why;
        if (!readOutsideFile(file_name, kMaxRamBytes, &save, &why)) {
            logFailure(tr("The save cannot be read: ") + visibleText(why));
            releaseDumper();
            return;
        }
        if (uint32_t(save.size()) != layout.bytes) {
            logFailure(tr("The file holds %1 bytes; the cartridge's save RAM holds %2 bytes. Nothing was written.")
                           .arg(save.size())
                           .arg(layout.bytes));
            releaseDumper();
            return;
        }
    }
    if (cancelRequested()) {
        setOutcome(Outcome::Cancelled);
        releaseDumper();
        return;
    }

    emit set_progress(0, int(layout.bytes));
    // From here until unmapRam there is no early return: failures only leave done false, so the
    // ROM is mapped back even after mapRam itself failed.
    bool mapped;
    {
        DeviceCall call(*this);
        mapped = mapRam();
    }
    QByteArray ram;
    bool done = false;
    if (!mapped)
        logFailure(tr("The save RAM could not be mapped in."));
    else if (readTwice(ram, layout.bytes))
        done = job == Job::Read || writeJob(ram, save);
    // Whatever happened, the ROM goes back where a dump expects it.
    bool unmapped;
    {
        DeviceCall call(*this);
        unmapped = unmapRam();
    }
    // This failure overrides a finished job. A read's save is then not put in its file, although
    // it was read in full; a write has already changed the RAM.
    if (!unmapped) {
        logFailure(tr("The cartridge's ROM could not be mapped back; unplug the cartridge before the next dump."));
        done = false;
    }
    releaseDumper();
    if (done && job == Job::Read)
        readJob(ram);
    emit set_progress(1, 1);
}

void SaveRamWorker::readJob(const QByteArray &ram)
{
    std::string why;
    const auto *bytes = reinterpret_cast<const uint8_t *>(ram.constData());
    if (!saveRunFile(file_name, bytes, size_t(ram.size()), replace_existing, &why)) {
        emit log(tr("Save file error.") + visiblePath(file_name));
        emit log(visibleText(QString::fromStdString(why)));
        setOutcome(Outcome::SaveFailed);
        return;
    }
    const RomHashes hashes = romHashesOf(bytes, size_t(ram.size()));
    emit saved(file_name, ram.size(), hashes.crc32);
    emit log(tr("Save RAM CRC: ") + hexCrc(hashes.crc32));
    emit hashed(hexOf(hashes.md5), hexOf(hashes.sha1), hexOf(hashes.sha256));
    if (write_report)
        saveReport(ram, hashes);
    else
        reportBeside(file_name, nullptr);
}

void SaveRamWorker::saveReport(const QByteArray &ram, const RomHashes &hashes)
{
    DumpReport report;
    const FoundDumper &dumper = foundDumper();
    report.addRun({startedUtc_, dumper.drive, dumper.label, dumper.firmware, profile().fullName});
    report.section(QStringLiteral("Save RAM"));
    report.line(QStringLiteral("RAM size"), QString::number(ram.size()));
    report.line(QStringLiteral("Whole reads"), QString::number(wholeReads_));
    // The count answers this reliably: where the first two reads differed, at least one of them
    // differs from the settled value, so it is 1 or more.
    report.line(QStringLiteral("Reads agreed"), settledBytes_ > 0 ? QStringLiteral("no") : QStringLiteral("yes"));
    if (settledBytes_ > 0)
        report.line(QStringLiteral("Settled by majority"), QStringLiteral("%1 bytes").arg(settledBytes_));
    report.addFile(file_name, size_t(ram.size()), hashes);
    report.addTiming(double(took_.nsecsElapsed()) / 1e9, size_t(ram.size()));
    reportBeside(file_name, &report);
}

// Returns true only when the cartridge reads back as the file. Both arrays have the RAM's size,
// which work has checked, and the RAM must be mapped in on entry.
bool SaveRamWorker::writeJob(const QByteArray &ram, const QByteArray &save)
{
    // The cartridge's own save is kept before a byte of it changes.
    const auto *old = reinterpret_cast<const uint8_t *>(ram.constData());
    std::string why;
    if (!saveFileSafely(backup_file.toStdString(), old, size_t(ram.size()), &why, Existing::Keep)) {
        logFailure(tr("The cartridge's save RAM could not be backed up (%1); nothing was written.")
                       .arg(visibleText(QString::fromStdString(why))));
        return false;
    }
    emit log(tr("Backed up the cartridge's save RAM to: ") + visiblePath(backup_file));
    emit saved(backup_file, ram.size(), calcCrc32(old, size_t(ram.size())));

    bool written;
    {
        DeviceCall call(*this);
        written = writeRam(reinterpret_cast<const uint8_t *>(save.constData()), uint32_t(save.size()));
    }
    if (!written) {
        if (cancelRequested()) {
            emit log(tr("Write SRAM cancelled; the save RAM may be written in part."));
            setOutcome(Outcome::Cancelled);
        } else {
            setOutcome(Outcome::Failed);
            emit log(tr("A write to the save RAM could not be sent."));
        }
        emit log(tr("The earlier save is kept in ") + visiblePath(backup_file));
        return false;
    }
    QByteArray back(save.size(), '\0');
    bool read = readWhole(back);
    // Only -1 means a match. A failed read back must not look like one, hence the 0.
    int differs = read ? firstDifference(save, back) : 0;
    if (read && differs >= 0) {
        // A worn contact may have read a byte wrong: where a second read
        // differs from the first, the read back is settled by majority.
        QByteArray again(save.size(), '\0');
        read = readWhole(again);
        if (read && firstDifference(back, again) >= 0) {
            // The RAM has been changed by now, so a cancel request does not end the settling
            // between reads: whether the write held is still to be told.
            const Settling settling = settleByMajority(back, again, false);
            read = settling.end == Settling::End::Settled;
            differs = settling.end == Settling::End::Unsettled ? settling.unsettledAt : 0;
        }
        // The read back may hold settled values by now, so it is compared with the save afresh: -1
        // passes the write, while a wrong byte that reads the same twice still fails it.
        if (read)
            differs = firstDifference(save, back);
    }
    if (differs >= 0) {
        logFailure(tr("The save RAM reads back differently at offset 0x%1; the earlier save is kept in %2.")
                       .arg(QString::number(differs, 16), visiblePath(backup_file)));
        return false;
    }
    emit log(tr("Wrote the save RAM from: ") + visiblePath(file_name));
    emit log(tr("Save RAM CRC: ") +
             hexCrc(calcCrc32(reinterpret_cast<const uint8_t *>(save.constData()), size_t(save.size()))));
    return true;
}
