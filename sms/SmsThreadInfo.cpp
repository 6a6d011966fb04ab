// "Info" for the Master System: the first ROM bytes read through the
// cartridge's mapper (the Sega mapper: the paging registers set to 0, then
// the byte lane at 0x4000).
#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QVector>

#include "cartridge/CartridgeMapperHeaders.h"
#include "core/ConsoleProfile.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"
#include "sms/SmsRomSizes.h"
#include "sms/SmsWorkers.h"

namespace {
// Every byte the same: what a window shows where no ROM answers.
bool blank(const QByteArray &block)
{
    return block.count(block.at(0)) == block.size();
}
}   // namespace

// Banks 0 and 1, where a header may stand.
size_t smsThreadInfo::startBufferSize() const
{
    return 2 * kSmsBankSize;
}

// Reads the cartridge's bank `bank`, selected through the mapper, into
// `into`; `length` bytes of it.
bool smsThreadInfo::readBank(uint32_t bank, uint8_t *into, uint32_t length)
{
    // A cancelled Info pages and reads nothing more.
    if (cancelRequested())
        return false;
    DeviceCall call(*this);
    return mapper().read(bank * kSmsBankSize, into, length);
}

// The rest of bank 0 and bank 1 hold the header wherever it stands.
HeaderSummary smsThreadInfo::headerOnMiss(uint8_t *start, HeaderSearch &searched)
{
    banksRead_ = readBank(0, start, kSmsBankSize) && readBank(1, start + kSmsBankSize, kSmsBankSize);
    searched = banksRead_ ? HeaderSearch::Everywhere : HeaderSearch::First8KiB;
    return profile().readHeader(start, banksRead_ ? 2 * kSmsBankSize : profile().identifyLength);
}

// A Codemasters header's bank count where the banks agree with it; else the
// mirror. The header's size code is a lower bound: many understate the ROM.
InfoWorker::CartridgeSize smsThreadInfo::sizeOnMiss(const uint8_t *start, const HeaderSummary &header)
{
    if (!banksRead_)
        return {};
    if (const uint32_t stated = codemastersSize(start))
        return {stated, false};
    return {std::max(mirrorSize(start), header.romSize), false};
}

// The banks at the powers of two below the header's count read differently
// from bank 0 (a smaller ROM repeats there): the header's count holds. Else
// the mirror test has the say. `start` holds banks 0 and 1.
uint32_t smsThreadInfo::codemastersSize(const uint8_t *start)
{
    const std::optional<CodemastersHeader> header =
        parseCodemastersHeader(start + kCodemastersHeaderOffset, kCodemastersHeaderLength);
    if (!header)
        return 0;
    const uint32_t length = profile().identifyLength;
    AlignedBuffer block(length);
    if (!block.valid())
        return 0;
    for (uint32_t bank = 2; bank < header->banks; bank *= 2) {
        if (!readBank(bank, block.data(), length))
            return 0;
        if (std::memcmp(block.data(), start, length) == 0)
            return 0;
    }
    return std::min(header->romSize(), uint32_t(profile().largestRomSize()));
}

// The size the banks show. Bank 0 again at the smallest power-of-two bank
// count (a mapper decodes only the bank bits its ROM needs), or its first
// bytes again in its second 8 KiB: the ROM ends there. When bank 0 never
// comes again but another bank does (a 48 KiB ROM wrapping every three banks
// shows bank 1 at bank 4), the window wraps at a size that is no power of
// two: the largest size then, since reading too much only costs time. Else
// the window shows blank bytes past the ROM (or the ROM is as large as the
// largest): the ROM reaches at least past the last bank probed that held
// bytes of its own. 0 when a read fails. `start` holds banks 0 and 1.
uint32_t smsThreadInfo::mirrorSize(const uint8_t *start)
{
    const uint32_t length = profile().identifyLength;
    if (std::memcmp(start, start + length, length) == 0)
        return length;
    const uint32_t banks = uint32_t(profile().largestRomSize()) / kSmsBankSize;
    AlignedBuffer block(length);
    if (!block.valid())
        return 0;
    QVector<QByteArray> probed;   // the first bytes of each bank probed that held bytes of its own
    uint32_t reaches = 1;         // banks
    bool wraps = false;
    for (uint32_t bank = 1; bank <= banks; bank *= 2) {
        const uint8_t *data = start + kSmsBankSize;   // bank 1 is read already
        if (bank > 1) {
            if (!readBank(bank, block.data(), length))
                return 0;
            data = block.data();
        }
        if (std::memcmp(data, start, length) == 0)
            return bank * kSmsBankSize;
        const QByteArray shown(reinterpret_cast<const char *>(data), int(length));
        if (blank(shown))
            continue;   // blank blocks match each other without any wrapping
        if (probed.contains(shown)) {
            wraps = true;
        } else {
            probed.append(shown);
            reaches = std::min(bank + 1, banks);
        }
    }
    return (wraps ? banks : reaches) * kSmsBankSize;
}
