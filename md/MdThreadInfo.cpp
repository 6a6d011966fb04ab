// "Info" for the Mega Drive: the cartridge identified by the CRC-32 of its
// first 8192 bytes, read linearly from the cartridge window.
#include <QTextCodec>

#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "md/MdGameDatabase.h"
#include "md/MdWorkers.h"

namespace {
constexpr uint32_t kIdentifyLength = 8192;

// The table's texts are GBK, whatever the system's own code page is.
QString fromGbk(const char *bytes)
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(bytes) : QString::fromLatin1(bytes);
}
}   // namespace

void mdThreadInfo::identify(bool)
{
    AlignedBuffer start(kIdentifyLength);
    if (start.valid()) {
        DeviceCall call(*this);
        readDumpFile(0, start.data(), kIdentifyLength);
    }
    const uint32_t key = start.valid() ? calcCrc32(start.data(), kIdentifyLength) : 0;

    const MdGameRecord *game = findMdGame(key);
    if (game) {
        emit log(tr("--MD/GENS Cartridge information--"));
        emit log(tr("Title: ") + fromGbk(game->title));
        emit log(tr("Year: ") + fromGbk(game->year));
        emit log(tr("Publisher: ") + fromGbk(game->publisher));
        emit log(tr("Alt Title: ") + fromGbk(game->alt_title));
        emit log(tr("Size: ") + QString::number(game->size / 1024) + tr("KB"));
        emit identified(fromGbk(game->title), static_cast<int>(game->size));
        if (game->size != 0)
            return;
    }
    logNotIdentified();
}
