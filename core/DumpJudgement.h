// What a whole ROM image says of itself once read: its header's checksum and
// whether a known dump matches it. A dump's end and `verify` judge alike.
#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CartridgeHeader.h"
#include "core/DumpTrust.h"
#include "core/Verdict.h"

struct ConsoleProfile;
class KnownDumpList;

struct DumpJudgement {
    HeaderSummary header;
    ChecksumCheck checksum;
    Verdict verdict;

    bool blank = false;   // every byte 0xFF, or every byte 0x00: no cartridge answered
    // The image repeats itself every this many bytes (a power of two below
    // its size): it is a smaller ROM and its mirror. 0 when it does not.
    uint32_t repeatsFrom = 0;

    // The checksum line(s), then the verdict line.
    QStringList lines() const;
    // The header's facts with "checksum_ok"; empty without a header.
    QVariantMap headerFacts() const;
    // What the image itself says for and against it; a dump adds how it was read.
    TrustFacts trustFacts(size_t size) const;
};

// Every byte of the image is 0xFF, or every byte 0x00: what the cartridge
// window shows where no cartridge answers.
bool isBlankImage(const uint8_t *image, size_t size);

// `sha1` is the image's SHA-1 (20 bytes), or empty when no list needs it.
DumpJudgement judgeImage(const ConsoleProfile &console, const QVector<std::shared_ptr<const KnownDumpList>> &lists,
                         const uint8_t *image, size_t size, uint32_t crc32, const QByteArray &sha1);
