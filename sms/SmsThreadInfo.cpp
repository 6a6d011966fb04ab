// "Info" for the Master System: the paging registers set to 0, then the
// first 8192 ROM bytes read through the byte lane at 0x4000.
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "sms/SmsGameDatabase.h"
#include "sms/SmsWorkers.h"

namespace {
constexpr uint32_t kIdentifyLength = 8192;
constexpr uint32_t kBankWindow = 0x4000;
}   // namespace

void smsThreadInfo::identify(bool found)
{
    AlignedBuffer start(kIdentifyLength);
    {
        DeviceCall call(*this);
        if (found) {
            // 0xFFFF goes twice: the device expects four sectors.
            writeByteLane(0xFFFD, 0);
            writeByteLane(0xFFFE, 0);
            writeByteLane(0xFFFF, 0);
            writeByteLane(0xFFFF, 0);
        }
        if (start.valid())
            readByteLane(kBankWindow, start.data(), kIdentifyLength);
    }
    const uint32_t key = start.valid() ? calcCrc32(start.data(), kIdentifyLength) : 0;

    const SmsGameRecord *game = findSmsGame(key);
    if (game && game->size != 0) {
        emit log(tr("Find game: ") + QString::fromUtf8(game->name));
        emit log(tr("Please set ROM SIZE to ") + QString::number(game->size / 1024)
                 + tr(" Kbytes to dump ROM."));
        emit identified(QString::fromUtf8(game->name), static_cast<int>(game->size));
        return;
    }
    logNotIdentified();
}
