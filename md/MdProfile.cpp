/*
 * Gathers the Mega Drive's lists, hints, header readers, table lookup, mappers and workers into
 * one ConsoleProfile. The profile is built on first use and registered by address, so the session
 * reaches the code of this console through the profile's members. The helpers above makeProfile
 * turn a row of the built-in table, or a learned name, into the lines shown to the user.
 */
#include "md/MdProfile.h"

#include <QObject>
#include <QTextCodec>

#include "core/BuiltInKnownDumps.h"
#include "core/ConsoleProfile.h"
#include "md/MdGameDatabase.h"
#include "md/MdHeader.h"
#include "md/MdMappers.h"
#include "md/MdPanelOptions.h"
#include "md/MdRomSizes.h"
#include "md/MdWorkers.h"

// Built from data/known/ (the console's software list).
extern const BuiltInKnownDumps mdBuiltInKnownDumps;

namespace {
// The table's texts are GBK, whatever the system's own code page is.
QString fromGbk(const char *bytes)
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    // Without the codec the bytes are taken as Latin-1: ASCII titles still read correctly, Chinese
    // ones do not.
    return gbk ? gbk->toUnicode(bytes) : QString::fromLatin1(bytes);
}

// The key is the CRC-32 of the first 8192 bytes. A hit carries title and size as values for the
// program and again inside the lines for display.
std::optional<TableHit> findInTable(uint32_t key)
{
    const MdGameRecord *game = findMdGame(key);
    if (!game)
        return std::nullopt;
    TableHit hit;
    hit.title = fromGbk(game->title);
    hit.size = game->size;
    hit.details = {{QStringLiteral("year"), fromGbk(game->year)}, {QStringLiteral("publisher"), fromGbk(game->publisher)}};
    hit.lines = QStringList{QObject::tr("--MD/GENS Cartridge information--"),
                            QObject::tr("Title: ") + hit.title,
                            QObject::tr("Year: ") + fromGbk(game->year),
                            QObject::tr("Publisher: ") + fromGbk(game->publisher),
                            QObject::tr("Alt Title: ") + fromGbk(game->alt_title),
                            QObject::tr("Size: ") + QString::number(game->size / 1024) + QObject::tr("KB")};
    return hit;
}

QStringList learnedLines(const QString &shownName, uint32_t size)
{
    return {QObject::tr("--MD/GENS Cartridge information--"),
            QObject::tr("Title: ") + shownName + QObject::tr(" (learned)"),
            QObject::tr("Size: ") + QString::number(size / 1024) + QObject::tr("KB")};
}

ConsoleProfile makeProfile()
{
    ConsoleProfile p;
    p.order = 0;
    p.key = QStringLiteral("md");
    p.name = QStringLiteral("MD");
    p.fullName = QStringLiteral("Mega Drive");
    p.iconPath = QStringLiteral(":/images/md.png");
    p.extensions = QStringList{QStringLiteral("md"), QStringLiteral("bin"), QStringLiteral("gen")};
    p.dialogFilter = QObject::tr("MD Rom (*.md)");
    p.romSizes = mdRomSizes;
    p.mmcTypes = mdMmcTypes;
    p.ramTypes = mdRamTypes;
    p.ramSizes = mdRamSizes;
    p.saveOfHardware = mdSaveOf;
    p.mmcTypeHint = QObject::tr("The cartridge's mapper: Normal (the bus's 4 MiB), or the Sega 315-5779 of Super Street "
                                "Fighter II and homebrew above 4 MiB, which a header ending above 4 MiB or \"SEGA SSF\" "
                                "asks for by itself.");
    p.ramTypeHint = QObject::tr("Where the cartridge keeps its save, for Read SRAM and Write SRAM: Auto (as its header "
                                "or the table of EEPROM cartridges tells), battery-backed SRAM, or a serial EEPROM on "
                                "one of four wirings.");
    p.ramSizeHint = QObject::tr("The save's size, for Read SRAM and Write SRAM: Auto takes what the header or the table "
                                "tells; give it for an EEPROM that no table knows or RAM that no header declares.");
    // Must stay the length the table's CRC-32 keys were taken over, or no row would match. It also
    // covers the header at 0x100-0x1FF, which readHeader is given from the same bytes.
    p.identifyLength = 8192;
    p.readHeader = readMdHeader;
    p.headerNameLines = mdHeaderNameLines;
    p.checkChecksum = checkMdChecksum;
    p.learnedLines = learnedLines;
    p.findInTable = findInTable;
    p.knownDumps = &mdBuiltInKnownDumps;
    // The values in mmcTypes index this list, so a mapper added or moved here needs its rows
    // changed too.
    p.mappers = mdMappers();
    p.mapperAsked = mdMapperAsked;
    p.makeInfoWorker = makeWorkerOf<InfoWorker, mdThreadInfo>;
    p.makeDumpWorker = makeWorkerOf<DumpWorker, mdThreadDump>;
    p.makeSaveRamWorker = makeWorkerOf<SaveRamWorker, mdThreadSaveRam>;
    return p;
}
}   // namespace

const ConsoleProfile &megaDriveProfile()
{
    // Built once, at the first call, so the tr() texts keep the language installed at that moment.
    static const ConsoleProfile profile = makeProfile();
    return profile;
}

void registerConsole_md()
{
    // The profile is a static object, so the registered address stays valid until the program
    // exits.
    registerConsoleProfile(&megaDriveProfile());
}
