// "Info" for the Mega Drive: the cartridge identified by the CRC-32 of its
// first 8192 bytes, read linearly from the cartridge window.
#include <QTextCodec>

#include <cstring>

#include "core/OptionTables.h"
#include "core/VisibleText.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdGameDatabase.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kIdentifyLength = 8192;
constexpr uint32_t kFirstMirrorCheck = 131072;   // the smallest ROM the list has

// The table's texts are GBK, whatever the system's own code page is.
QString fromGbk(const char *bytes)
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(bytes) : QString::fromLatin1(bytes);
}
}   // namespace

// The window repeats the first 8 KiB at the power of two where a smaller ROM
// ends, or stops there; 0 when it does neither up to the largest ROM.
uint32_t mdThreadInfo::mirrorSize(const uint8_t *start)
{
    AlignedBuffer block(kIdentifyLength);
    if (!block.valid())
        return 0;
    for (uint32_t at = kFirstMirrorCheck; at < uint32_t(largestOption(mdRomSizes)); at *= 2) {
        if (cancelRequested())
            return 0;   // a cancelled Info reads nothing more
        int got;
        {
            DeviceCall call(*this);
            got = readDumpFile(at, block.data(), kIdentifyLength);
        }
        if (got < int(kIdentifyLength) || std::memcmp(block.data(), start, kIdentifyLength) == 0)
            return at;
    }
    return 0;
}

void mdThreadInfo::identify(bool found)
{
    AlignedBuffer start(kIdentifyLength);
    if (start.valid()) {
        DeviceCall call(*this);
        readDumpFile(0, start.data(), kIdentifyLength);
    }
    const uint32_t key = start.valid() ? calcCrc32(start.data(), kIdentifyLength) : 0;
    const HeaderSummary header =
        start.valid() ? readHeader(CONSOLE_MD, start.data(), kIdentifyLength) : HeaderSummary();

    const MdGameRecord *game = findMdGame(key);
    if (game) {
        emit log(tr("--MD/GENS Cartridge information--"));
        emit log(tr("Title: ") + fromGbk(game->title));
        emit log(tr("Year: ") + fromGbk(game->year));
        emit log(tr("Publisher: ") + fromGbk(game->publisher));
        emit log(tr("Alt Title: ") + fromGbk(game->alt_title));
        emit log(tr("Size: ") + QString::number(game->size / 1024) + tr("KB"));
        emit identified(fromGbk(game->title), static_cast<int>(game->size), QStringLiteral("database"));
    }
    // The built-in table wins; else a cartridge an earlier verified dump taught.
    const std::optional<LearnedCartridge> taught = game ? std::nullopt : learned(key);
    if (taught) {
        emit log(tr("--MD/GENS Cartridge information--"));
        emit log(tr("Title: ") + visibleText(taught->name) + tr(" (learned)"));
        emit log(tr("Size: ") + QString::number(taught->size / 1024) + tr("KB"));
        emit identified(taught->name, static_cast<int>(taught->size), QStringLiteral("learned"));
    }
    if ((!game || game->size == 0) && !taught)
        logNotIdentified();
    if (!found)
        return;

    reportHeader(header);
    if (taught)
        return;
    if (game && game->size != 0) {
        if (header.romSize && header.romSize != game->size)
            emit log(tr("The header states %1KB; the game table %2KB.").arg(header.romSize / 1024).arg(game->size / 1024));
        return;
    }
    // A header's size counts where the mirroring agrees with it (the ROM ends
    // in the half below the point where the window repeats); else the mirror.
    const uint32_t mirror = mirrorSize(start.data());
    const uint32_t stated = header.romSize;
    const uint32_t size = stated && (mirror == 0 || (stated <= mirror && stated > mirror / 2)) ? stated : mirror;
    if (size)
        offerSizeFromCartridge(size);
}
