// "Dump": reads the whole ROM into memory, then saves it and reports its
// CRC-32. A run that fails or is cancelled saves nothing.
#pragma once

#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/RomHashes.h"
#include "core/Verdict.h"
#include "core/WorkerThread.h"

class AlignedBuffer;
class ChunkHasher;
struct DumpJudgement;
struct DumpTrust;
class QDateTime;
class KnownDumpList;

class DumpWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

    QString file_name;
    int rom_size = 0;
    // Whether an existing file of that name may be replaced.
    bool replace_existing = true;
    // When the ROM is read a second time and compared: when no known dump
    // (a list, the built-in table) vouches for the first read, always, or
    // never. A header checksum that agrees vouches for nothing: two flips of
    // one data line cancel in its sum. Blocks whose reads differ are read again until they
    // settle by majority.
    enum class ReadPolicy { WhenNotVerified, Always, Never };
    ReadPolicy read_policy = ReadPolicy::WhenNotVerified;
    // Lists of known-good dumps to check the saved ROM against.
    QVector<std::shared_ptr<const KnownDumpList>> known_dumps;
    // The ROM's hashes are told (hashed, and the verdict's SHA-1) even when
    // no list or report needs them.
    bool report_hashes = false;
    // A report is saved beside the dump (its name plus ".txt").
    bool write_report = false;

    // Tests: fills every fresh ROM buffer with this byte (-1: off), so a byte
    // that a read failed to fill shows in the saved file.
    static void setBufferPoison(int byte);

signals:
    // The ROM is saved: the file, its size and its CRC-32. The session
    // writes the log line that says so.
    void saved(QString file, int size, uint crc32);
    // Whether a known dump matches the saved ROM: its name and where it is
    // listed (both empty when none does), and the ROM's SHA-1 in hex (empty
    // when neither a list nor report_hashes nor write_report asked for it).
    void verdict(QString name, QString source, QString sha1);
    // How the ROM was read: the whole reads made (1 or 2), the ranges that
    // read unstably ({"start", "end", "reads", "settled"}: byte offsets, end
    // inclusive)
    // and the bytes in them that needed a majority, and the suspect lines.
    // `blockSize`: the bytes of a block that settles on its own.
    void read_report(int reads, QVariantList unstable, int unstableBytes, QStringList suspectLines, int blockSize);
    // How far the saved ROM is trusted: a DumpTrust::Level and its reasons.
    void trusted(int level, QStringList reasons);

protected:
    enum class ReadOutcome { Complete, Failed, Cancelled };

    void work() final;
    // Smallest buffer the console's read needs (the buffer is at least rom_size).
    virtual size_t bufferSize() const = 0;
    // Reads the cartridge into `image`, reporting progress; on failure logs
    // what failed and where.
    virtual ReadOutcome readCartridge(uint8_t *image) = 0;
    // Reads the first `length` ROM bytes again into `block` (of at least
    // bufferSize() and 16 KiB); false when the read failed.
    virtual bool rereadStart(uint8_t *block, uint32_t length) = 0;
    // The block a settling re-read takes: 8 KiB of the Mega Drive window,
    // one Master System bank.
    virtual uint32_t settleBlockSize() const = 0;
    // Reads `length` bytes at ROM offset `offset` into `into`: both whole
    // alignment units, within one block. False when the read failed.
    virtual bool readSpan(uint32_t offset, uint32_t length, uint8_t *into) = 0;
    // Whether the window past the ROM's end shows only the cartridge's ROM
    // (mirrored, or blank where nothing answers), so that a sample there
    // tells whether the cartridge is larger than the dump. Not so where
    // save RAM or other chips may answer above the ROM.
    virtual bool windowAboveIsRom() const { return false; }
    void logReadError(uint32_t offset);
    // A read of the mapper's at ROM offset `offset` failed: its block's
    // selection could not be sent, or the read itself failed.
    void reportReadFailure(uint32_t offset);
    // readCartridge's progress: the bytes of this whole read that are in.
    // Told over every whole read the policy plans, so that the bar and the
    // time left run on through a second read instead of starting again.
    void readProgress(uint32_t offset);
    // readCartridge's bytes [0, end) of the image are final: they may be
    // hashed while the rest is read.
    void imageFilled(size_t end);

private:
    // The dumper and (with `rereadTheStart`) the start of the ROM are still
    // what the dump read: a start that reads differently in most bytes is
    // another cartridge; in a few, the blocks are settled.
    ReadOutcome checkUnchangedSinceStart(uint8_t *image, size_t size, bool rereadTheStart);
    // The header checksum's line(s), the header's facts and the verdict
    // line, after a save; a dump that a list verified teaches its cartridge.
    void reportJudgement(const DumpJudgement &judgement, const uint8_t *image, size_t size);
    // A buffer for the whole ROM (logged when there is no memory for it).
    AlignedBuffer allocateImage(size_t size);
    // A second read of the whole ROM; the blocks that differ are settled.
    ReadOutcome readAgainAndSettle(uint8_t *image, size_t size);
    // Reads the blocks of `others` (index: their second read) again, where
    // the two reads differ, until each settles by majority, then puts the
    // settled bytes in `image`.
    ReadOutcome settleBlocks(uint8_t *image, size_t size, const QMap<uint32_t, QByteArray> &others);
    // The line at fault from one read: a data line at one level, or an
    // address line that never rose below the ROM's promised end.
    void reportStuckLines(const uint8_t *image, size_t size);
    // The size the cartridge shows where it disagrees with the dump's: the
    // dump repeats itself from a smaller size (a mirror), its header states
    // a larger ROM, or the window past the dump's end holds bytes of its
    // own. Told in the log; the trust takes it.
    void checkSizeShown(const uint8_t *image, size_t size);
    // Samples the window at the powers of two from `size` up (`samples` of
    // them; 0: up to the largest ROM): the size up to which it holds bytes
    // of its own, neither the ROM's start again nor blank (0 when it holds
    // none past `size`).
    uint32_t dataPastEnd(const uint8_t *image, size_t size, int samples, bool *atLeast);
    void logNothingSaved();
    // The largest ROM the run can read: the console's largest, or less where
    // the mapper shows less.
    uint32_t largestReadable() const;
    // The report beside the saved dump; a report that cannot be saved is
    // told and fails nothing.
    void saveReport(const DumpJudgement &judgement, const DumpTrust &trust, const RomHashes &hashes,
                    const QDateTime &startedUtc, double seconds);

    // The first read's hashes, waited for (once) where they are needed:
    // for a verdict, before the image changes, or for the report.
    const RomHashes &takeVerdictHashes();
    const RomHashes &takeCatalogueHashes();

    int plannedReads_ = 1;               // whole reads the progress counts on
    int readIndex_ = 0;                  // the whole read under way (0: the first)
    bool readingFirst_ = false;          // readCartridge fills the image the hashers hash
    ChunkHasher *hasher_ = nullptr;      // the first read's CRC-32 and SHA-1, until taken
    ChunkHasher *catalogue_ = nullptr;   // its MD5 and SHA-256, until taken
    RomHashes verdictHashes_;
    RomHashes catalogueHashes_;
    // This run's reading, for the report and the verdict.
    int wholeReads_ = 0;
    bool settled_ = false;
    int unstableBytes_ = 0;
    QVariantList unstable_;
    QStringList suspects_;
    uint32_t shownSize_ = 0;       // what checkSizeShown found; 0 when the sizes agree
    bool shownAtLeast_ = false;
};
