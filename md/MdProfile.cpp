#include "md/MdProfile.h"

#include <QObject>
#include <QTextCodec>

#include "core/ConsoleProfile.h"
#include "md/MdGameDatabase.h"
#include "md/MdHeader.h"
#include "md/MdMappers.h"
#include "md/MdPanelOptions.h"
#include "md/MdRomSizes.h"
#include "md/MdWorkers.h"

namespace {
// The table's texts are GBK, whatever the system's own code page is.
QString fromGbk(const char *bytes)
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(bytes) : QString::fromLatin1(bytes);
}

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
    p.type = CONSOLE_MD;
    p.order = 0;
    p.key = QStringLiteral("md");
    p.name = QStringLiteral("MD");
    p.fullName = QStringLiteral("Mega Drive");
    p.iconPath = QStringLiteral(":/images/md.png");
    p.extensions = QStringList{QStringLiteral("md"), QStringLiteral("bin"), QStringLiteral("gen")};
    p.dialogFilter = QObject::tr("MD Rom (*.md)");
    p.romSizes = mdRomSizes;
    p.identifyLength = 8192;
    p.readHeader = readMdHeader;
    p.headerNameLines = mdHeaderNameLines;
    p.checkChecksum = checkMdChecksum;
    p.learnedLines = learnedLines;
    p.findInTable = findInTable;
    p.mappers = mdMappers();
    p.mmcTypes = mdMmcTypes;
    p.ramTypes = mdRamTypes;
    p.ramSizes = mdRamSizes;
    p.headerTellsSaveRam = true;
    p.mapperAsked = mdMapperAsked;
    p.makeInfoWorker = [] { return std::unique_ptr<InfoWorker>(new mdThreadInfo); };
    p.makeDumpWorker = [] { return std::unique_ptr<DumpWorker>(new mdThreadDump); };
    p.makeSaveRamWorker = [] { return std::unique_ptr<SaveRamWorker>(new mdThreadSaveRam); };
    return p;
}
}   // namespace

const ConsoleProfile &megaDriveProfile()
{
    static const ConsoleProfile profile = makeProfile();
    return profile;
}

void registerConsole_md()
{
    registerConsoleProfile(&megaDriveProfile());
}
