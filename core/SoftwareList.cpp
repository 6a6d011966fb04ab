/*
 * Walks a software list's XML once and turns each entry whose ROM is a single, plainly loaded chip
 * into a known dump. While an entry's elements go by, its facts gather in one Software value; only
 * at its end tag is the entry judged, counted and perhaps kept, since what decides may stand
 * anywhere inside it. At that point boardHardware turns the slot, save area and chip names into a
 * mapper and a save type. A malformed value ends the walk with an explanation. serialKeys stands
 * apart from the walk and reduces product codes to lookup keys.
 */
#include "core/SoftwareList.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>

#include "core/KnownDumpFields.h"
#include "core/KnownDumps.h"

namespace {
// Boards that only add save memory to the console's own bus: no mapper.
bool savesOnly(const QString &slot)
{
    // Names are compared whole and with their case; boardHardware takes a slot that is not listed
    // here for a mapper.
    static const QStringList boards{
        QStringLiteral("rom_sram"),      QStringLiteral("rom_fram"),        QStringLiteral("rom_eeprom"),
        QStringLiteral("rom_eeprom_mode1"), QStringLiteral("rom_nbajam"),   QStringLiteral("rom_nbajam_alt"),
        QStringLiteral("rom_nbajamte"),  QStringLiteral("rom_nflqb"),       QStringLiteral("rom_nflqb96"),
        QStringLiteral("rom_cslam"),     QStringLiteral("rom_nhlpa"),       QStringLiteral("rom_blara"),
        QStringLiteral("rom_codemast"),  QStringLiteral("rom_mm96"),        QStringLiteral("rom_stm95"),
    };
    return boards.contains(slot);
}

// Boards that keep their save in a serial EEPROM (I2C, or SPI on the stm95).
bool eepromBoard(const QString &slot)
{
    // Each board of the list above counts as an EEPROM board unless it is excluded here, so an
    // SRAM or FRAM board added there must be named here too.
    return savesOnly(slot) && slot != QLatin1String("rom_sram") && slot != QLatin1String("rom_fram");
}

// An EEPROM's bytes from its chip's name where a feature gives it: the
// 24Cxx family holds xx Kbit (the 24C65 is a 64 Kbit part). 0 when none
// names one.
quint32 eepromBytes(const QStringList &chips)
{
    // Found anywhere in the text, so letters around the part number do no harm. Two digits are
    // taken: 24C256 gives 25, which is no accepted size, and the search goes on to the next chip.
    static const QRegularExpression part(QStringLiteral("24C(\\d{2})"));
    for (const QString &chip : chips) {
        const QRegularExpressionMatch match = part.match(chip.toUpper());
        if (!match.hasMatch())
            continue;
        int kbit = match.captured(1).toInt();
        if (kbit == 65)
            kbit = 64;
        // One Kbit is 128 bytes: 24C02 gives 256, 24C16 gives 2048, and 24C65, taken as 64, gives
        // 8192.
        if (kbit == 1 || kbit == 2 || kbit == 4 || kbit == 8 || kbit == 16 || kbit == 32 || kbit == 64)
            return quint32(kbit) * 128;
    }
    return 0;
}

// One <software>'s facts while its elements go by.
struct Software {
    bool entry = false;   // a <software>, not another element at its depth
    QString description;
    QString year;
    QString publisher;
    QString serial;
    QString slot;
    // The values of all features but the slot, whatever their names; eepromBytes picks out one
    // that names a chip.
    QStringList chips;
    QString saveArea;
    quint32 saveAreaSize = 0;
    bool sixteenBit = false;
    int roms = 0;             // rom elements that hold bytes of the image
    bool loadedAsIs = true;   // the one rom is loaded unswapped at offset 0
    bool noDump = false;
    std::optional<KnownDump> image;   // the first rom with its hashes
};
}   // namespace

CartridgeHardware boardHardware(const QString &slot, const QString &saveArea, quint32 saveAreaSize, bool sixteenBit,
                                const QStringList &chips)
{
    CartridgeHardware hardware;
    hardware.slot = slot;
    // A board with no mapper of its own still needs bank switching on the 8-bit bus, hence "sega"
    // there. Other slots give their name without the rom_ prefix.
    if (slot.isEmpty() || savesOnly(slot))
        hardware.mapper = sixteenBit ? QStringLiteral("none") : QStringLiteral("sega");
    else if (slot.startsWith(QLatin1String("rom_")))
        hardware.mapper = slot.mid(4);
    else
        hardware.mapper = slot;
    // A save area in the list outranks the board's name: the EEPROM branch is reached only without
    // one. An area called "ram" counts as SRAM.
    if (!saveArea.isEmpty()) {
        hardware.saveType = saveArea == QLatin1String("fram") ? CartridgeHardware::SaveType::Fram
                                                              : CartridgeHardware::SaveType::Sram;
        // On a 16-bit bus an 8-bit save answers on every other address: the
        // list gives the addresses it spans.
        hardware.saveSize = sixteenBit ? saveAreaSize / 2 : saveAreaSize;
    } else if (eepromBoard(slot)) {
        hardware.saveType = CartridgeHardware::SaveType::Eeprom;
        hardware.saveSize = eepromBytes(chips);
    }
    return hardware;
}

QStringList serialKeys(const QString &serial)
{
    static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression productType(QStringLiteral("^[A-Z]{2} +"));
    // Letters, digits, and at most a region suffix ("-50", " -00").
    static const QRegularExpression code(QStringLiteral("^([A-Z]*)[ -]*0*([0-9]+)(?: *-[0-9A-Z]*)?$"));
    QStringList keys;
    for (QString part : serial.split(QLatin1Char(','))) {
        // This comes before the patterns below because they are anchored and know capitals only: a
        // product type behind a space or in small letters would not match.
        part = part.remove(bracketed).trimmed().toUpper();
        part.remove(productType);
        // "T-00104-50" matches with the letters T and the number 104: the zeros and the suffix
        // fall outside the captures, and the key is "T-104".
        const QRegularExpressionMatch match = code.match(part);
        if (!match.hasMatch())
            continue;
        const QString letters = match.captured(1);
        // The pattern's leading zeros must leave the number one digit, so "000" is captured as
        // "0".
        if (match.captured(2) == QLatin1String("0"))
            continue;   // a number of zeros: no code at all
        const QString key = letters.isEmpty() ? match.captured(2) : letters + QLatin1Char('-') + match.captured(2);
        // Codes that differ only in their region suffix give the same key, which is kept once,
        // where it first appeared.
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

bool readSoftwareList(QXmlStreamReader &xml, std::vector<KnownDump> *entries, QString *listName, QString *what,
                      SoftwareListCounts *counts)
{
    SoftwareListCounts counted;
    // After a failure, counts is left unwritten, while listName is already set and the entries
    // appended so far stay in the caller's vector.
    const auto fail = [&](const QString &why) {
        if (what)
            *what = why;
        return false;
    };
    {
        // Read before the loop, whose first readNext leaves the root element.
        const QXmlStreamAttributes root = xml.attributes();
        *listName = root.value(QLatin1String("description")).toString().trimmed();
        if (listName->isEmpty())
            *listName = root.value(QLatin1String("name")).toString().trimmed();
    }

    // Depth 1 is the root; 2 a <software>; 3 its description, year,
    // publisher, info and part; 4 a part's features and data areas; 5 a
    // data area's roms.
    int depth = 1;
    Software software;
    QString area;   // the data area being read
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && software.entry) {
                ++counted.entries;
                // The first reason that fits is the one counted. A nodump rom beside a rom with
                // hashes does not put the entry here, and an entry with no rom at all fits none of
                // the cases and shows only in the total.
                if (software.noDump && software.roms == 0) {
                    ++counted.noDump;
                } else if (software.roms > 1) {
                    ++counted.severalChips;
                } else if (!software.loadedAsIs) {
                    ++counted.loadedOtherwise;
                } else if (software.image) {
                    // The limit holds for the whole vector, so entries the caller already had in
                    // it count too.
                    if (entries->size() >= size_t(KnownDumpList::maxEntries))
                        return fail(QStringLiteral("more than %1 roms").arg(KnownDumpList::maxEntries));
                    KnownDump dump = *software.image;
                    dump.name = software.description;
                    dump.year = software.year;
                    dump.publisher = software.publisher;
                    dump.serial = software.serial;
                    // Worked out only now, because the slot, the ROM's width and the save area
                    // come from separate elements, in whatever order the list has them.
                    dump.hardware = boardHardware(software.slot, software.saveArea, software.saveAreaSize,
                                                  software.sixteenBit, software.chips);
                    entries->push_back(dump);
                    ++counted.kept;
                }
            }
            // Runs for every end tag the loop sees, of interest or not, to balance the ++depth
            // below.
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringRef tag = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (depth == 2) {
            // A fresh value for each child of the root, so nothing carries over between entries.
            // Several parts of one entry share the value, and their roms add up.
            software = Software();
            software.entry = tag == QLatin1String("software");
        } else if (!software.entry) {
            // depth has been counted already, so the children of other elements can be skipped
            // without losing the level.
            continue;
        } else if (depth == 3) {
            // readElementText stops at the element's end, which the loop then never sees.
            if (tag == QLatin1String("description")) {
                software.description = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            } else if (tag == QLatin1String("year")) {
                software.year = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            } else if (tag == QLatin1String("publisher")) {
                software.publisher = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            } else if (tag == QLatin1String("info") &&
                       attributes.value(QLatin1String("name")) == QLatin1String("serial")) {
                software.serial = attributes.value(QLatin1String("value")).toString().trimmed();
            }
        } else if (depth == 4) {
            const QStringRef name = attributes.value(QLatin1String("name"));
            if (tag == QLatin1String("feature")) {
                if (name == QLatin1String("slot"))
                    software.slot = attributes.value(QLatin1String("value")).toString().trimmed();
                else
                    software.chips << attributes.value(QLatin1String("value")).toString();
            } else if (tag == QLatin1String("dataarea")) {
                area = name.toString();
                if (area == QLatin1String("rom")) {
                    software.sixteenBit = attributes.value(QLatin1String("width")) == QLatin1String("16");
                } else if (area == QLatin1String("sram") || area == QLatin1String("ram") ||
                           area == QLatin1String("fram")) {
                    const QStringRef sizeText = attributes.value(QLatin1String("size"));
                    const std::optional<quint32> size =
                        parseByteCount(sizeText, KnownDumpList::maxRomSize, true);
                    if (!size)
                        return fail(QStringLiteral("data area ") + quotedValue(name) + QStringLiteral(": size ") +
                                    quotedValue(sizeText) + QStringLiteral(" is not a number of bytes"));
                    // One save area is remembered; a later one in the same entry replaces it.
                    software.saveArea = area;
                    software.saveAreaSize = *size;
                }
            }
        } else if (depth == 5 && tag == QLatin1String("rom") && area == QLatin1String("rom")) {
            const QStringRef status = attributes.value(QLatin1String("status"));
            if (status == QLatin1String("nodump")) {
                // Not added to roms, and passed over before a crc is asked for.
                software.noDump = true;
                continue;
            }
            const QStringRef romName = attributes.value(QLatin1String("name"));
            const QString rom = QStringLiteral("rom ") + quotedValue(romName);
            const QStringRef loadflag = attributes.value(QLatin1String("loadflag"));
            // A rom without a crc only continues or repeats another chip's
            // bytes: the image has several parts then.
            if (!attributes.hasAttribute(QLatin1String("crc"))) {
                // The loadflag is what marks a rom without a crc as a continuation; with neither,
                // the element is malformed and the whole list is refused.
                if (loadflag.isEmpty())
                    return fail(rom + QStringLiteral(" has no crc"));
                // Adding two puts the entry over the limit of one rom by itself, whatever its
                // other roms are.
                software.roms += 2;
                continue;
            }
            ++software.roms;
            const QStringRef offset = attributes.value(QLatin1String("offset"));
            // An offset that cannot be parsed gives an empty optional, which differs from 0: the
            // entry is then left out as loaded otherwise, and the list does not fail.
            if (!loadflag.isEmpty() || (!offset.isEmpty() && parseByteCount(offset, KnownDumpList::maxRomSize, true) != 0u))
                software.loadedAsIs = false;
            const QStringRef sizeText = attributes.value(QLatin1String("size"));
            const std::optional<quint32> size = parseByteCount(sizeText, KnownDumpList::maxRomSize, true);
            // Checked for each rom with a crc, even in an entry that will be left out: one bad
            // size, crc or sha1 fails the list.
            if (!size)
                return fail(rom + QStringLiteral(": size ") + quotedValue(sizeText) +
                            QStringLiteral(" is not a number of bytes up to ") +
                            QString::number(KnownDumpList::maxRomSize));
            const QStringRef crcText = attributes.value(QLatin1String("crc"));
            const std::optional<quint32> crc = parseCrc32Text(crcText);
            if (!crc)
                return fail(rom + QStringLiteral(": crc ") + quotedValue(crcText) +
                            QStringLiteral(" is not a CRC-32 (1 to 8 hexadecimal digits)"));
            QByteArray sha1;
            if (attributes.hasAttribute(QLatin1String("sha1"))) {
                const QStringRef sha1Text = attributes.value(QLatin1String("sha1"));
                const std::optional<QByteArray> parsed = parseSha1Text(sha1Text);
                if (!parsed)
                    return fail(rom + QStringLiteral(": sha1 ") + quotedValue(sha1Text) +
                                QStringLiteral(" is not a SHA-1 (40 hexadecimal digits)"));
                sha1 = *parsed;
            }
            // Only the first rom is kept; should another follow, the count of roms discards the
            // entry at its end tag. A baddump is kept but marked, and sha1 stays empty where the
            // list gives none.
            if (!software.image) {
                KnownDump dump;
                dump.size = *size;
                dump.crc32 = *crc;
                dump.sha1 = sha1;
                dump.bad = status == QLatin1String("baddump");
                software.image = dump;
            }
        }
    }
    // An XML error ends the loop too, since atEnd() is then true, so the caller must ask the
    // reader for its error even after a return of true.
    if (counts)
        *counts = counted;
    return true;
}
