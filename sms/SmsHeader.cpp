#include "sms/SmsHeader.h"

#include <QObject>

#include "cartridge/MasterSystemHeader.h"

HeaderSummary readSmsHeader(const uint8_t *rom, size_t length)
{
    HeaderSummary summary;
    const std::optional<MasterSystemHeader> header = parseMasterSystemHeader(rom, length);
    if (!header)
        return summary;
    summary.found = true;
    summary.serial = QStringLiteral("%1 version %2").arg(header->productCode).arg(header->version);
    // 0 is what headers without a product code carry.
    if (header->productCode != 0)
        summary.productCode = QString::number(header->productCode);
    summary.version = header->version;
    summary.region = QString::fromLatin1(masterSystemRegionName(header->regionCode));
    if (summary.region.isEmpty())
        summary.region = QStringLiteral("unknown (%1)").arg(header->regionCode);
    summary.romSize = masterSystemSizeFromCode(header->sizeCode);
    summary.checksum = header->checksum;
    return summary;
}

QStringList smsHeaderNameLines(const HeaderSummary &header)
{
    return {QObject::tr("Header title: (none in a Master System header)"),
            QObject::tr("Header product: ") + header.serial};
}

ChecksumCheck checkSmsChecksum(const uint8_t *rom, size_t length)
{
    ChecksumCheck check;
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
    check.result = check.stored == check.computed ? ChecksumCheck::Result::Ok : ChecksumCheck::Result::Mismatch;
    check.dumpSmaller = check.headerSize > length;
    return check;
}
