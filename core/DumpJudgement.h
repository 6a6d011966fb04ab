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
#include "core/Verdict.h"

struct ConsoleProfile;
class KnownDumpList;

struct DumpJudgement {
    HeaderSummary header;
    ChecksumCheck checksum;
    Verdict verdict;

    // The checksum line(s), then the verdict line.
    QStringList lines() const;
    // The header's facts with "checksum_ok"; empty without a header.
    QVariantMap headerFacts() const;
    bool checksumMismatch() const { return checksum.result == ChecksumCheck::Result::Mismatch; }
};

// `sha1` is the image's SHA-1 (20 bytes), or empty when no list needs it.
DumpJudgement judgeImage(const ConsoleProfile &console, const QVector<std::shared_ptr<const KnownDumpList>> &lists,
                         const uint8_t *image, size_t size, uint32_t crc32, const QByteArray &sha1);
