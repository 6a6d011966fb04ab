/*
 * Formats a header that was already parsed and a checksum that was already compared: as translated
 * lines for people, and as a map with fixed keys for programs. Both forms read the same
 * HeaderSummary, where a zero size or an empty title means the header gave none.
 */
#include "core/CartridgeHeader.h"

#include <QObject>

#include "cartridge/HeaderText.h"
#include "core/VisibleText.h"

QString shownHeaderText(const QString &decoded)
{
    return visibleText(QString::fromStdU16String(headerText(decoded.toStdU16String())));
}

QString shownLatin1HeaderText(const std::string &raw)
{
    // Latin-1 gives one character for each byte, so no byte fails to decode; passing the size
    // keeps zero bytes inside the text.
    return shownHeaderText(QString::fromLatin1(raw.data(), int(raw.size())));
}

QString hex16(uint16_t value)
{
    // Padded to four digits: 42 becomes "0x002a".
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

QStringList headerLines(const QStringList &nameLines, const HeaderSummary &header, HeaderSearch searched)
{
    if (!header.found)
        return {searched == HeaderSearch::First8KiB ? QObject::tr("No cartridge header found in the first 8 KiB.")
                                                    : QObject::tr("No cartridge header found.")};
    QStringList lines{QObject::tr("--Cartridge header--")};
    lines << nameLines;
    lines << QObject::tr("Header region: ") + header.region;
    // Whole KiB by integer division: 524288 shows as 512KB, and a remainder is dropped.
    lines << (header.romSize ? QObject::tr("Header size: %1KB").arg(header.romSize / 1024)
                             : QObject::tr("Header size: not stated"));
    // Not "Header checksum: ", which begins the dump's verdict on the checksum.
    lines << QObject::tr("Header stored checksum: ") + hex16(header.checksum);
    return lines;
}

QVariantMap headerFacts(const HeaderSummary &header)
{
    // A null value marks a missing title, as for the size below; serial and region are passed on
    // even when empty.
    const auto textOrNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    return {{"title", textOrNull(header.title)},
            {"domestic_title", textOrNull(header.domesticTitle)},
            {"serial", header.serial},
            {"region", header.region},
            {"size", header.romSize ? QVariant(header.romSize) : QVariant()},
            {"checksum", QStringLiteral("%1").arg(header.checksum, 4, 16, QLatin1Char('0'))}};
}

QStringList checksumLines(const ChecksumCheck &check)
{
    QStringList lines;
    switch (check.result) {
    case ChecksumCheck::Result::NoHeader:
        // Returns at once, as without a header there is no stated size to hold the dump against.
        return {QObject::tr("Header checksum: no header")};
    case ChecksumCheck::Result::Ok:
        lines << QObject::tr("Header checksum: OK (%1)").arg(hex16(check.stored));
        break;
    case ChecksumCheck::Result::Mismatch:
        lines << QObject::tr("Header checksum: MISMATCH (header %1, computed %2)")
                     .arg(hex16(check.stored), hex16(check.computed));
        break;
    }
    // Independent of the verdict above, so a short dump gets two lines.
    if (check.dumpSmaller)
        lines << QObject::tr("The dump is smaller than the ROM (header: %1KB).").arg(check.headerSize / 1024);
    return lines;
}
