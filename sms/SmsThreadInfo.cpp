// "Info" for the Master System: the paging registers set to 0, then the
// first 8192 ROM bytes read through the byte lane at 0x4000.
#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QVector>

#include "core/OptionTables.h"
#include "core/VisibleText.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "sms/SmsGameDatabase.h"
#include "sms/SmsWorkers.h"

namespace {
constexpr uint32_t kIdentifyLength = 8192;
constexpr uint32_t kBankSize = 16384;
constexpr uint32_t kBankWindow = 0x4000;
constexpr uint32_t kPagingRegister = 0xFFFF;

// Every byte the same: what a window shows where no ROM answers.
bool blank(const QByteArray &block)
{
    return block.count(block.at(0)) == block.size();
}
}   // namespace

// Reads the cartridge's bank `bank` (paged in at 0x4000 first, unless it is
// bank 0, which Info has just paged in) into `into`; `length` bytes of it.
bool smsThreadInfo::readBank(uint32_t bank, uint8_t *into, uint32_t length)
{
    // A cancelled Info pages and reads nothing more.
    if (cancelRequested())
        return false;
    DeviceCall call(*this);
    if (bank != 0 && !writeByteLane(kPagingRegister, static_cast<int>(bank)))
        return false;
    return readByteLane(kBankWindow, into, length) == static_cast<int>(length);
}

// The size the banks show. Bank 0 again at the smallest power-of-two bank
// count (a mapper decodes only the bank bits its ROM needs), or its first
// 8 KiB again in its second: the ROM ends there. When bank 0 never comes
// again but another bank does (a 48 KiB ROM wrapping every three banks shows
// bank 1 at bank 4), the window wraps at a size that is no power of two: the
// largest size then, since reading too much only costs time. Else the window
// shows blank bytes past the ROM (or the ROM is as large as the largest):
// the ROM reaches at least past the last bank probed that held bytes of its
// own. 0 when a read fails. `start` holds banks 0 and 1.
uint32_t smsThreadInfo::mirrorSize(const uint8_t *start)
{
    if (std::memcmp(start, start + kIdentifyLength, kIdentifyLength) == 0)
        return kIdentifyLength;
    const uint32_t banks = uint32_t(largestOption(smsRomSizes)) / kBankSize;
    AlignedBuffer block(kIdentifyLength);
    if (!block.valid())
        return 0;
    QVector<QByteArray> probed;   // the first 8 KiB of each bank probed that held bytes of its own
    uint32_t reaches = 1;         // banks
    bool wraps = false;
    for (uint32_t bank = 1; bank <= banks; bank *= 2) {
        const uint8_t *data = start + kBankSize;   // bank 1 is read already
        if (bank > 1) {
            if (!readBank(bank, block.data(), kIdentifyLength))
                return 0;
            data = block.data();
        }
        if (std::memcmp(data, start, kIdentifyLength) == 0)
            return bank * kBankSize;
        const QByteArray shown(reinterpret_cast<const char *>(data), kIdentifyLength);
        if (blank(shown))
            continue;   // blank blocks match each other without any wrapping
        if (probed.contains(shown)) {
            wraps = true;
        } else {
            probed.append(shown);
            reaches = std::min(bank + 1, banks);
        }
    }
    return (wraps ? banks : reaches) * kBankSize;
}

void smsThreadInfo::identify(bool found)
{
    AlignedBuffer start(2 * kBankSize);
    {
        DeviceCall call(*this);
        if (found) {
            // 0xFFFF goes twice: the device expects four sectors.
            writeByteLane(0xFFFD, 0);
            writeByteLane(0xFFFE, 0);
            writeByteLane(kPagingRegister, 0);
            writeByteLane(kPagingRegister, 0);
        }
        if (start.valid())
            readByteLane(kBankWindow, start.data(), kIdentifyLength);
    }
    const uint32_t key = start.valid() ? calcCrc32(start.data(), kIdentifyLength) : 0;

    const SmsGameRecord *game = findSmsGame(key);
    const bool inTable = game && game->size != 0;
    // The built-in table wins; else a cartridge an earlier verified dump taught.
    const std::optional<LearnedCartridge> taught = inTable ? std::nullopt : learned(key);
    const bool hit = inTable || taught;
    if (inTable) {
        emit log(tr("Find game: ") + QString::fromUtf8(game->name));
        emit log(tr("Please set ROM SIZE to ") + QString::number(game->size / 1024)
                 + tr(" Kbytes to dump ROM."));
        emit identified(QString::fromUtf8(game->name), static_cast<int>(game->size), QStringLiteral("database"));
    } else if (taught) {
        emit log(tr("Find game: ") + visibleText(taught->name) + tr(" (learned)"));
        emit log(tr("Please set ROM SIZE to ") + QString::number(taught->size / 1024) + tr(" Kbytes to dump ROM."));
        emit identified(taught->name, static_cast<int>(taught->size), QStringLiteral("learned"));
    } else {
        logNotIdentified();
    }
    if (!found || !start.valid())
        return;

    if (hit) {
        // A hit reads and pages nothing more: the header only where the
        // first 8 KiB hold it (at 0x1FF0), so its absence there says little.
        const HeaderSummary header = readHeader(CONSOLE_SMS, start.data(), kIdentifyLength);
        reportHeader(header, HeaderSearch::First8KiB);
        if (inTable && header.romSize && header.romSize != game->size)
            emit log(tr("The header states %1KB; the game table %2KB.").arg(header.romSize / 1024).arg(game->size / 1024));
        return;
    }
    // The rest of bank 0 and bank 1 hold the header wherever it stands.
    const bool read = readBank(0, start.data(), kBankSize) &&
                      readBank(1, start.data() + kBankSize, kBankSize);
    const HeaderSummary header = readHeader(CONSOLE_SMS, start.data(), read ? 2 * kBankSize : kIdentifyLength);
    reportHeader(header, read ? HeaderSearch::Everywhere : HeaderSearch::First8KiB);
    if (!read)
        return;
    // The header's size code is a lower bound: many understate the ROM.
    const uint32_t size = std::max(mirrorSize(start.data()), header.romSize);
    if (size)
        offerSizeFromCartridge(size);
}
