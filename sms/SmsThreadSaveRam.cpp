// "Read SRAM" and "Write SRAM" for the Master System.
#include <algorithm>
#include <cstring>

#include "core/ConsoleProfile.h"
#include "device/DeviceLink.h"
#include "sms/SmsWorkers.h"

namespace {
constexpr uint32_t kControlRegister = 0xFFFC;
constexpr int kRamMapped = 0x08;    // bit 3: the RAM at 0x8000-0xBFFF
constexpr int kSecondHalf = 0x04;   // bit 2: its second 16 KiB
constexpr uint32_t kRamWindow = 0x8000;
constexpr uint32_t kHalf = 16384;
constexpr uint32_t kDefaultBytes = 8192;
constexpr uint32_t kFirstCompareBytes = 512;   // one aligned 1 KiB read of the window, on the byte lane
constexpr uint32_t kSampleBytes = 512;         // the ROM's first bytes for the line check: one such read too
}   // namespace

SaveRamWorker::Layout smsThreadSaveRam::findRam(uint32_t askedBytes)
{
    const uint32_t bytes = askedBytes ? askedBytes : kDefaultBytes;
    if (bytes != 8192 && bytes != 16384 && bytes != 32768)
        return {0, tr("A Master System cartridge's save RAM holds 8, 16 or 32 KiB, not %1 bytes.").arg(bytes)};
    // What the RAM window shows with the ROM there, to tell RAM from ROM:
    // its start now, the rest only if the RAM's start reads the same.
    romThereBytes_ = std::min(bytes, kHalf);
    romThere_ = QByteArray(int(kFirstCompareBytes), '\0');
    if (!readRomThere(0))
        return {0, tr("The cartridge could not be read at 0x8000.")};
    return {bytes, QString()};
}

bool smsThreadSaveRam::readRomThere(uint32_t from)
{
    return writeByteLane(kControlRegister, 0) &&
           readByteLane(kRamWindow + from, reinterpret_cast<uint8_t *>(romThere_.data()) + from,
                        uint32_t(romThere_.size()) - from) == romThere_.size() - int(from);
}

// The ROM's first bytes, below 0x8000 where the RAM never shows: no command needed.
bool smsThreadSaveRam::readRomSample(QByteArray &sample)
{
    sample = QByteArray(int(kSampleBytes), '\0');
    return readRomStart(reinterpret_cast<uint8_t *>(sample.data()), kSampleBytes);
}

bool smsThreadSaveRam::readRomStart(uint8_t *into, uint32_t bytes)
{
    // Below 0x8000, where the RAM never shows: no command needed.
    return bytes <= kRamWindow && readByteLane(0, into, bytes) == int(bytes);
}

bool smsThreadSaveRam::mapRam()
{
    return writeByteLane(kControlRegister, kRamMapped) != 0;
}

bool smsThreadSaveRam::unmapRam()
{
    return writeByteLane(kControlRegister, 0) != 0;
}

bool smsThreadSaveRam::readRam(uint32_t offset, uint8_t *into, uint32_t bytes)
{
    // Each 16 KiB half of the RAM shows in the window in turn; a half is
    // read from its start in whole 512-byte units, as the window is read
    // unbuffered, and the part asked for is taken out.
    constexpr uint32_t kUnit = 512;
    QByteArray half;
    for (uint32_t at = offset; at < offset + bytes;) {
        const uint32_t index = at / kHalf;
        const uint32_t end = std::min((index + 1) * kHalf, offset + bytes);
        const uint32_t length = (end - index * kHalf + kUnit - 1) / kUnit * kUnit;
        half.resize(int(length));
        auto *data = reinterpret_cast<uint8_t *>(half.data());
        if (!writeByteLane(kControlRegister, kRamMapped | (index ? kSecondHalf : 0)) ||
            readByteLane(kRamWindow, data, length) != int(length))
            return false;
        std::memcpy(into + (at - offset), data + (at - index * kHalf), end - at);
        at = end;
    }
    return true;
}

// A cartridge without RAM shows its ROM at 0x8000 whatever 0xFFFC says. A
// RAM differs from that ROM in its first bytes almost always; only when
// those are the same is the rest of the ROM there read to compare.
QString smsThreadSaveRam::checkRamAnswered(const uint8_t *ram, uint32_t)
{
    if (std::memcmp(ram, romThere_.constData(), kFirstCompareBytes) != 0)
        return {};
    const uint32_t read = uint32_t(romThere_.size());
    romThere_.resize(int(romThereBytes_));
    if (!readRomThere(read) || !mapRam())
        return tr("The cartridge could not be read at 0x8000.");
    if (std::memcmp(ram, romThere_.constData(), romThereBytes_) == 0)
        return tr("This cartridge has no save RAM: the RAM window reads as the ROM it would replace.");
    return {};
}

bool smsThreadSaveRam::writeRam(const uint8_t *data, uint32_t bytes)
{
    for (uint32_t from = 0; from < bytes; from += kHalf) {
        if (!writeByteLane(kControlRegister, kRamMapped | (from ? kSecondHalf : 0)))
            return false;
        const uint32_t end = std::min(from + kHalf, bytes);
        for (uint32_t i = from; i < end; ++i) {
            if (!writeByteLane(kRamWindow + (i - from), data[i]) || !byteWritten(i + 1, bytes))
                return false;
        }
    }
    return true;
}
