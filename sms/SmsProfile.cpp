/*
 * Gathers the Master System's lists, header functions, game lookups and worker factories into one
 * ConsoleProfile and registers it. A lookup by key yields a title, a size and the lines to show,
 * while a whole-image lookup yields just a name. The profile is built on the first request and
 * shared from then on, so the registered pointer stays valid while the program runs.
 */
#include "sms/SmsProfile.h"

#include <QObject>

#include "core/BuiltInKnownDumps.h"
#include "core/ConsoleProfile.h"
#include "sms/SmsGameDatabase.h"
#include "sms/SmsHeader.h"
#include "sms/SmsMappers.h"
#include "sms/SmsPanelOptions.h"
#include "sms/SmsRomSizes.h"
#include "sms/SmsWorkers.h"

// Built from data/known/ (the console's software list).
extern const BuiltInKnownDumps smsBuiltInKnownDumps;

namespace {
QStringList identifiedLines(const QString &shownName, uint32_t size)
{
    // Whole KiB, as in the size list: 442368 / 1024 gives 432.
    return {QObject::tr("Find game: ") + shownName,
            QObject::tr("Please set ROM SIZE to ") + QString::number(size / 1024) + QObject::tr(" Kbytes to dump ROM.")};
}

std::optional<TableHit> findInTable(uint32_t key)
{
    const SmsGameRecord *game = findSmsGame(key);
    if (!game)
        return std::nullopt;
    TableHit hit;
    hit.title = QString::fromUtf8(game->name);
    hit.size = game->size;
    hit.lines = identifiedLines(hit.title, game->size);
    return hit;
}

QStringList learnedLines(const QString &shownName, uint32_t size)
{
    // The mark goes into the name alone; the size line reads as for a table hit.
    return identifiedLines(shownName + QObject::tr(" (learned)"), size);
}

// The table carries every row's whole-image CRC-32: rows that share their
// first 8 KiB (the two "8 in 1" cartridges) are told apart here.
QString findWholeImage(uint32_t size, uint32_t crc32)
{
    const SmsGameRecord *game = findSmsGameByWholeImage(size, crc32);
    // An empty name means that no row matched both size and CRC-32.
    return game ? QString::fromUtf8(game->name) : QString();
}

ConsoleProfile makeProfile()
{
    ConsoleProfile p;
    p.order = 1;
    p.key = QStringLiteral("sms");
    p.name = QStringLiteral("SMS");
    p.fullName = QStringLiteral("Master System");
    p.iconPath = QStringLiteral(":/images/sms.png");
    p.extensions = QStringList{QStringLiteral("sms"), QStringLiteral("gg")};
    p.dialogFilter = QObject::tr("SMS Rom (*.sms)");
    p.romSizes = smsRomSizes;
    p.mmcTypes = smsMmcTypes;
    p.ramSizes = smsRamSizes;
    p.saveOfHardware = smsSaveOf;
    p.mmcTypeHint = QObject::tr("The cartridge's mapper: Sega's, paged through 0xFFFD-0xFFFF, or Codemasters', paged "
                                "by writes to 0x0000, 0x4000 and 0x8000. Auto-detected from a Codemasters header.");
    p.ramSizeHint = QObject::tr("The size of the cartridge's battery-backed RAM, for Read SRAM and Write SRAM: no "
                                "Master System header tells it.");
    // Has to equal the length the table's keys are computed over, 8192 bytes; Info also probes
    // banks in blocks of this length.
    p.identifyLength = 8192;
    p.bus = CartridgeBus::EightBit;
    p.readHeader = readSmsHeader;
    p.headerNameLines = smsHeaderNameLines;
    p.checkChecksum = checkSmsChecksum;
    p.learnedLines = learnedLines;
    p.findInTable = findInTable;
    p.wholeImageLookup = findWholeImage;
    p.knownDumps = &smsBuiltInKnownDumps;
    // The order matters: smsMmcTypes holds indexes into this list, 1 being Codemasters.
    p.mappers = smsMappers();
    p.mapperAsked = smsMapperAsked;
    p.makeInfoWorker = makeWorkerOf<InfoWorker, smsThreadInfo>;
    p.makeDumpWorker = makeWorkerOf<DumpWorker, smsThreadDump>;
    p.makeSaveRamWorker = makeWorkerOf<SaveRamWorker, smsThreadSaveRam>;
    return p;
}
}   // namespace

const ConsoleProfile &masterSystemProfile()
{
    // The tr() texts are fixed at this first call, so a translator installed later leaves them
    // unchanged.
    static const ConsoleProfile profile = makeProfile();
    return profile;
}

void registerConsole_sms()
{
    registerConsoleProfile(&masterSystemProfile());
}
