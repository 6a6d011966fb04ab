// What a cartridge's own header says, as Info, the dump and the command
// line show it, and how a dump's bytes agree with the header's checksum.
// The consoles parse their headers (their profiles); the lines and facts
// that every console shows the same way are made here.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <string>

struct HeaderSummary {
    bool found = false;
    QString title;           // Mega Drive: overseas title (else domestic); Master System: none
    QString domesticTitle;   // Mega Drive, decoded from Shift-JIS
    QString serial;          // Mega Drive serial, or Master System product code and version
    // The code alone, as lists of known dumps key it (serialKeys()): the
    // Mega Drive's serial field, the Master System's product code; and the
    // version the header gives (-1: none).
    QString productCode;
    int version = -1;
    QString region;
    uint32_t romSize = 0;    // bytes the header states; 0 when it states none
    uint16_t checksum = 0;   // as stored in the header
};

// Where the bytes given to a header reader came from: every place a header
// may stand, or only the first 8 KiB (all that a Master System table hit
// reads, while its header usually stands at 0x7FF0).
enum class HeaderSearch { Everywhere, First8KiB };

// Info's block: "--Cartridge header--", the console's `nameLines`, then the
// region, size and stored checksum; or "No cartridge header found." ("...
// found in the first 8 KiB." when only those were searched).
QStringList headerLines(const QStringList &nameLines, const HeaderSummary &header,
                        HeaderSearch searched = HeaderSearch::Everywhere);
// For the command line's --json: the checksum as four lower-case hex digits,
// as every hash there.
QVariantMap headerFacts(const HeaderSummary &header);

// A header's text as shown: decoded first, then trimmed and collapsed (a
// blank that only decoding reveals, such as a no-break space, counts too),
// with control characters made visible.
QString shownHeaderText(const QString &decoded);
QString shownLatin1HeaderText(const std::string &raw);
// "0x1234".
QString hex16(uint16_t value);

// A dump against its header's checksum.
struct ChecksumCheck {
    enum class Result { NoHeader, Ok, Mismatch };
    Result result = Result::NoHeader;
    uint16_t stored = 0;
    uint16_t computed = 0;
    uint32_t headerSize = 0;   // bytes the header states
    bool dumpSmaller = false;  // the dump is smaller than that
};
// "Header checksum: ..." and, for a short dump, the line that says so.
QStringList checksumLines(const ChecksumCheck &check);
