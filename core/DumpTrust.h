// How far a dump, or a ROM file that verify read, is trusted, and why. It is
// one value, classified here from what the dump found: the exit code, the
// JSON, the window's verdict and the report all show it and nothing else.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

struct DumpTrust {
    enum class Level {
        None,          // the operation judges no ROM (Info, the save RAM)
        Verified,      // a known dump matches its size, CRC-32 and SHA-1
        NotVerified,   // nothing known matches, and nothing speaks against it
        Doubtful,      // something speaks against it, and nothing known vouches for it
        Failed,        // nothing was saved
    };
    Level level = Level::None;
    // Whole sentences: what vouches for it, or what speaks against it, or
    // why nothing was saved.
    QStringList reasons;

    // "verified", "not-verified", "doubtful" or "failed"; empty for None.
    QString word() const;
    // "Verified", "Not verified", "Doubtful" or "Failed", for people.
    QString title() const;
};

// What speaks for and against a ROM image that was read and saved.
struct TrustFacts {
    // The verdict's line when a known dump verifies the image; empty when none does.
    QString knownDump;
    // The verdict's line when a list knows this very image as a bad dump, or
    // knows an image of its size and CRC-32 whose SHA-1 differs.
    QString knownBadDump;
    QString sha1Differs;
    bool checksumMismatch = false;   // the header's checksum disagrees
    bool blank = false;              // the window read blank: no cartridge answered
    int settledBytes = 0;            // bytes settled by majority over reads that differed
    QStringList suspectLines;        // "Suspect line: ..." lines
    // The size the cartridge itself shows where it disagrees with the
    // dump's (0: it agrees, or shows nothing), and whether that is only a
    // lower bound.
    uint32_t size = 0;
    uint32_t shownSize = 0;
    bool shownAtLeast = false;
};

DumpTrust classifyTrust(const TrustFacts &facts);
// Nothing was saved, for this reason.
DumpTrust failedTrust(const QString &reason);

// The line that tells a size the cartridge shows and the dump's own, in KB.
QString sizeDisagreementLine(uint32_t shownSize, bool atLeast, uint32_t size);
