#include "core/CartridgeHeader.h"

#include <QTextCodec>

#include "cartridge/HeaderText.h"
#include "cartridge/MasterSystemHeader.h"
#include "cartridge/MegaDriveHeader.h"
#include "core/OptionTables.h"
#include "core/VisibleText.h"

namespace {
// Decoded first, then trimmed and collapsed: a blank that only decoding
// reveals (the Shift-JIS full-width space, the no-break space) counts too.
QString shown(const QString &decoded)
{
    return visibleText(QString::fromStdU16String(headerText(decoded.toStdU16String())));
}

QString shownLatin1(const std::string &raw)
{
    return shown(QString::fromLatin1(raw.data(), int(raw.size())));
}

// Shift-JIS leaves the single byte 0xA0 undefined (Qt decodes it as U+FFFD);
// standing alone, not as the second byte of a pair (0x82 0xA0 is a kana), it
// is taken as the no-break space it is in Latin-1 and the Mac's Shift-JIS: a
// blank like the others.
QString shownShiftJis(std::string raw)
{
    for (size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            ++i;   // a pair's first byte: its second is no byte of its own
        else if (c == 0xA0)
            raw[i] = ' ';
    }
    static QTextCodec *const shiftJis = QTextCodec::codecForName("Shift-JIS");
    return shiftJis ? shown(shiftJis->toUnicode(raw.data(), int(raw.size()))) : shownLatin1(raw);
}

QString hex16(uint16_t value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

HeaderSummary megaDrive(const uint8_t *rom, size_t length)
{
    HeaderSummary summary;
    const std::optional<MegaDriveHeader> header = parseMegaDriveHeader(rom, length);
    if (!header)
        return summary;
    summary.found = true;
    summary.domesticTitle = shownShiftJis(header->domesticTitle);
    summary.title = shownLatin1(header->overseasTitle);
    if (summary.title.isEmpty())
        summary.title = summary.domesticTitle;
    summary.serial = shownLatin1(header->serial);
    summary.region = shownLatin1(header->region);
    summary.romSize = megaDriveHeaderRomSize(*header, static_cast<uint32_t>(largestOption(mdRomSizes)));
    summary.checksum = header->checksum;
    return summary;
}

HeaderSummary masterSystem(const uint8_t *rom, size_t length)
{
    HeaderSummary summary;
    const std::optional<MasterSystemHeader> header = parseMasterSystemHeader(rom, length);
    if (!header)
        return summary;
    summary.found = true;
    summary.serial = QStringLiteral("%1 version %2").arg(header->productCode).arg(header->version);
    summary.region = QString::fromLatin1(masterSystemRegionName(header->regionCode));
    if (summary.region.isEmpty())
        summary.region = QStringLiteral("unknown (%1)").arg(header->regionCode);
    summary.romSize = masterSystemSizeFromCode(header->sizeCode);
    summary.checksum = header->checksum;
    return summary;
}
}   // namespace

HeaderSummary readHeader(ConsoleType console, const uint8_t *rom, size_t length)
{
    return console == CONSOLE_MD ? megaDrive(rom, length) : masterSystem(rom, length);
}

QStringList headerLines(ConsoleType console, const HeaderSummary &header, HeaderSearch searched)
{
    if (!header.found)
        return {searched == HeaderSearch::First8KiB ? QObject::tr("No cartridge header found in the first 8 KiB.")
                                                    : QObject::tr("No cartridge header found.")};
    QStringList lines{QObject::tr("--Cartridge header--")};
    if (console == CONSOLE_MD) {
        lines << QObject::tr("Header title: ") + header.title;
        lines << QObject::tr("Header domestic title: ") + header.domesticTitle;
        lines << QObject::tr("Header serial: ") + header.serial;
    } else {
        lines << QObject::tr("Header title: (none in a Master System header)");
        lines << QObject::tr("Header product: ") + header.serial;
    }
    lines << QObject::tr("Header region: ") + header.region;
    lines << (header.romSize ? QObject::tr("Header size: %1KB").arg(header.romSize / 1024)
                             : QObject::tr("Header size: not stated"));
    // Not "Header checksum: ", which begins the dump's verdict on the checksum.
    lines << QObject::tr("Header stored checksum: ") + hex16(header.checksum);
    return lines;
}

QVariantMap headerFacts(const HeaderSummary &header)
{
    const auto textOrNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    return {{"title", textOrNull(header.title)},
            {"domestic_title", textOrNull(header.domesticTitle)},
            {"serial", header.serial},
            {"region", header.region},
            {"size", header.romSize ? QVariant(header.romSize) : QVariant()},
            {"checksum", hex16(header.checksum)}};
}

ChecksumCheck checkChecksum(ConsoleType console, const uint8_t *rom, size_t length)
{
    ChecksumCheck check;
    if (console == CONSOLE_MD) {
        const std::optional<MegaDriveHeader> header = parseMegaDriveHeader(rom, length);
        if (!header)
            return check;
        const uint32_t limit = static_cast<uint32_t>(largestOption(mdRomSizes));
        check.stored = header->checksum;
        check.computed = megaDriveRomChecksum(rom, length, *header, limit);
        check.headerSize = megaDriveHeaderRomSize(*header, limit);
    } else {
        const std::optional<MasterSystemHeader> header = parseMasterSystemHeader(rom, length);
        if (!header)
            return check;
        check.stored = header->checksum;
        check.headerSize = masterSystemSizeFromCode(header->sizeCode);
        // A dump shorter than the range that the size code names sums what it has.
        const std::optional<uint16_t> sum = masterSystemChecksum(rom, length, *header);
        check.computed = sum ? *sum : 0;
        if (!sum && check.headerSize > length) {
            MasterSystemHeader within = *header;
            for (uint8_t code : {0x2, 0x1, 0x0, 0xF, 0xE, 0xD, 0xC, 0xB, 0xA}) {
                within.sizeCode = code;
                const uint32_t bytes = masterSystemSizeFromCode(code);
                if (bytes <= length && bytes < check.headerSize) {
                    check.computed = masterSystemChecksum(rom, length, within).value_or(0);
                    break;
                }
            }
        }
        // The documented 48K range sums the header, checksum included, which
        // a header can hardly match; some carry the sum with the header left
        // out instead, so either one is a match. A mismatch shows the
        // documented range's value: the one the console's BIOS checks.
        if (sum && check.headerSize == 0xC000 && check.stored != check.computed &&
            masterSystemChecksum(rom, length, *header, MasterSystemRange::HeaderLeftOut) == check.stored)
            check.computed = check.stored;
    }
    check.result = check.stored == check.computed ? ChecksumCheck::Result::Ok : ChecksumCheck::Result::Mismatch;
    check.dumpSmaller = check.headerSize > length;
    return check;
}

QStringList checksumLines(const ChecksumCheck &check)
{
    QStringList lines;
    switch (check.result) {
    case ChecksumCheck::Result::NoHeader:
        return {QObject::tr("Header checksum: no header")};
    case ChecksumCheck::Result::Ok:
        lines << QObject::tr("Header checksum: OK (%1)").arg(hex16(check.stored));
        break;
    case ChecksumCheck::Result::Mismatch:
        lines << QObject::tr("Header checksum: MISMATCH (header %1, computed %2)")
                     .arg(hex16(check.stored), hex16(check.computed));
        break;
    }
    if (check.dumpSmaller)
        lines << QObject::tr("The dump is smaller than the ROM (header: %1KB).").arg(check.headerSize / 1024);
    return lines;
}
