#include "md/MdHeader.h"

#include <QObject>
#include <QTextCodec>

#include <string>

#include "cartridge/MegaDriveHeader.h"
#include "core/OptionTables.h"
#include "md/MdRomSizes.h"

namespace {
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
    return shiftJis ? shownHeaderText(shiftJis->toUnicode(raw.data(), int(raw.size()))) : shownLatin1HeaderText(raw);
}

uint32_t largestMdRom()
{
    return static_cast<uint32_t>(largestOption(mdRomSizes));
}
}   // namespace

HeaderSummary readMdHeader(const uint8_t *rom, size_t length)
{
    HeaderSummary summary;
    const std::optional<MegaDriveHeader> header = parseMegaDriveHeader(rom, length);
    if (!header)
        return summary;
    summary.found = true;
    summary.domesticTitle = shownShiftJis(header->domesticTitle);
    summary.title = shownLatin1HeaderText(header->overseasTitle);
    if (summary.title.isEmpty())
        summary.title = summary.domesticTitle;
    summary.serial = shownLatin1HeaderText(header->serial);
    summary.productCode = summary.serial;
    summary.region = shownLatin1HeaderText(header->region);
    summary.romSize = megaDriveHeaderRomSize(*header, largestMdRom());
    summary.checksum = header->checksum;
    return summary;
}

QStringList mdHeaderNameLines(const HeaderSummary &header)
{
    return {QObject::tr("Header title: ") + header.title,
            QObject::tr("Header domestic title: ") + header.domesticTitle,
            QObject::tr("Header serial: ") + header.serial};
}

ChecksumCheck checkMdChecksum(const uint8_t *rom, size_t length)
{
    ChecksumCheck check;
    const std::optional<MegaDriveHeader> header = parseMegaDriveHeader(rom, length);
    if (!header)
        return check;
    check.stored = header->checksum;
    check.computed = megaDriveRomChecksum(rom, length, *header, largestMdRom());
    check.headerSize = megaDriveHeaderRomSize(*header, largestMdRom());
    check.result = check.stored == check.computed ? ChecksumCheck::Result::Ok : ChecksumCheck::Result::Mismatch;
    check.dumpSmaller = check.headerSize > length;
    return check;
}
