#include "core/I2cMaster.h"

#include <algorithm>

namespace {
// The device select's fixed part on the 24C02 and larger: 1010.
constexpr uint8_t kDeviceType = 0xA0;
}   // namespace

I2cMaster::I2cMaster(I2cPort &port, const I2cBus &bus, const EepromChip &chip)
    : port_(port), bus_(bus), chip_(chip)
{
}

void I2cMaster::flush()
{
    if (gathered_.empty())
        return;
    if (!failed_ && !port_.write(gathered_.data(), gathered_.size())) {
        failed_ = true;
        known_ = false;   // some of the writes may have gone, some not
    }
    gathered_.clear();
}

void I2cMaster::setLine(const I2cOutLine &line, bool level)
{
    if (failed_)
        return;
    begin();
    uint16_t &word = words_[line.wordAddress];
    const uint16_t mask = uint16_t(1u << line.bit);
    const uint16_t next = level ? uint16_t(word | mask) : uint16_t(word & ~mask);
    if (next == word)
        return;
    word = next;
    gathered_.push_back({line.wordAddress, next});
    if (gathered_.size() >= kMostGatheredWrites)
        flush();
}

void I2cMaster::setScl(bool level)
{
    setLine(bus_.sclOut, level);
    scl_ = level;
}

void I2cMaster::setSda(bool level)
{
    setLine(bus_.sdaOut, level);
    sda_ = level;
}

// Where the lines' words are not known (the first transfer, or after a
// failed write), each is written whole with both lines high; the other bits
// of a word are written 0.
void I2cMaster::begin()
{
    if (known_ || failed_)
        return;
    words_.clear();
    for (const I2cOutLine &line : {bus_.sclOut, bus_.sdaOut})
        words_[line.wordAddress] |= uint16_t(1u << line.bit);
    for (const auto &word : words_)
        gathered_.push_back({word.first, word.second});
    scl_ = true;
    sda_ = true;
    known_ = true;
}

void I2cMaster::start()
{
    if (!scl_) {
        // A repeated START: the data line goes high while the clock is low.
        setSda(true);
        setScl(true);
    } else if (!sda_) {
        setScl(false);
        setSda(true);
        setScl(true);
    }
    setSda(false);
    setScl(false);
}

void I2cMaster::stop()
{
    if (scl_ && !sda_) {
        setSda(true);
        return;
    }
    if (scl_)
        setScl(false);
    setSda(false);
    setScl(true);
    setSda(true);
}

void I2cMaster::sendBit(bool level)
{
    setSda(level);
    setScl(true);
    setScl(false);
}

bool I2cMaster::receiveBit()
{
    // The master lets the data line go high; the chip may pull it low.
    setSda(true);
    setScl(true);
    flush();
    uint8_t shown = 0xFF;
    if (!failed_ && !port_.read(bus_.sdaIn.byteAddress, &shown)) {
        failed_ = true;
        shown = 0xFF;
    }
    setScl(false);
    return (shown >> bus_.sdaIn.bit) & 1;
}

void I2cMaster::sendBits(uint8_t value)
{
    for (int i = 0; i < 8; ++i)
        sendBit(((chip_.lsbFirst ? value >> i : value >> (7 - i)) & 1) != 0);
}

uint8_t I2cMaster::receiveBits()
{
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
        if (receiveBit())
            value = uint8_t(value | (chip_.lsbFirst ? 1u << i : 0x80u >> i));
    }
    return value;
}

bool I2cMaster::sendByte(uint8_t value)
{
    sendBits(value);
    return !receiveBit() && !failed_;
}

uint8_t I2cMaster::receiveByte(bool acknowledge)
{
    const uint8_t value = receiveBits();
    sendBit(!acknowledge);
    return value;
}

bool I2cMaster::idle()
{
    const bool fine = !failed_;
    if (!fine) {
        // Once more from the start: the lines' words are written whole.
        failed_ = false;
        gathered_.clear();
        known_ = false;
    }
    begin();
    stop();
    flush();
    return fine && !failed_;
}

uint8_t I2cMaster::selectByte(bool read, uint32_t address) const
{
    switch (chip_.addressing) {
    case EepromChip::Addressing::SevenBit:
        // Seven address bits, then R/W: sent LSB first, R/W is the top bit.
        return uint8_t((address & 0x7F) | (read ? 0x80 : 0));
    case EepromChip::Addressing::OneByte:
        return uint8_t(kDeviceType | ((address >> 8) & 0x07) << 1 | (read ? 1 : 0));
    case EepromChip::Addressing::TwoBytes:
        return uint8_t(kDeviceType | (read ? 1 : 0));
    }
    return 0;
}

// START and a device select until the chip acknowledges: while it writes a
// page it answers none.
bool I2cMaster::selectPolling(bool read, uint32_t address)
{
    for (int poll = 0; poll < kMostAckPolls && !failed_; ++poll) {
        start();
        if (sendByte(selectByte(read, address)))
            return true;
        if (!failed_)
            ++unanswered_;
    }
    return false;
}

bool I2cMaster::sendAddress(uint32_t address)
{
    switch (chip_.addressing) {
    case EepromChip::Addressing::SevenBit: return true;
    case EepromChip::Addressing::OneByte: return sendByte(uint8_t(address));
    case EepromChip::Addressing::TwoBytes: return sendByte(uint8_t(address >> 8)) && sendByte(uint8_t(address));
    }
    return false;
}

// A device select with no data after it, then STOP: acknowledged once the
// write cycle is over, and it writes nothing.
bool I2cMaster::waitForWriteCycle(uint32_t address)
{
    const bool answered = selectPolling(false, address);
    stop();
    return answered;
}

I2cMaster::Result I2cMaster::finish(Result result)
{
    const bool lines = idle();
    return result == Result::Done && !lines ? Result::PortFailed : result;
}

I2cMaster::Result I2cMaster::read(uint32_t address, uint8_t *into, uint32_t bytes)
{
    if (address >= chip_.bytes || bytes > chip_.bytes - address)
        return Result::OutOfRange;
    if (bytes == 0)
        return Result::Done;
    return finish(readRun(address, into, bytes));
}

I2cMaster::Result I2cMaster::readRun(uint32_t address, uint8_t *into, uint32_t bytes)
{
    if (chip_.addressing == EepromChip::Addressing::SevenBit) {
        if (!selectPolling(true, address))
            return failure(Result::NoAnswer);
    } else {
        // A dummy write sets the chip's address; a repeated START reads.
        if (!selectPolling(false, address) || !sendAddress(address))
            return failure(Result::NoAnswer);
        start();
        if (!sendByte(selectByte(true, address)))
            return failure(Result::NoAnswer);
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        into[i] = receiveBits();
        if (failed_)
            return Result::PortFailed;
        const bool last = i + 1 == bytes;
        const bool goOn = !progress_ || progress_(i + 1, bytes);
        // No ACK after the last byte: the chip stops sending.
        sendBit(last || !goOn);
        if (!last && !goOn)
            return Result::Cancelled;
    }
    return failure(Result::Done);
}

I2cMaster::Result I2cMaster::write(uint32_t address, const uint8_t *data, uint32_t bytes)
{
    if (address >= chip_.bytes || bytes > chip_.bytes - address)
        return Result::OutOfRange;
    if (bytes == 0)
        return Result::Done;
    return finish(writeRun(address, data, bytes));
}

I2cMaster::Result I2cMaster::writeRun(uint32_t address, const uint8_t *data, uint32_t bytes)
{
    uint32_t done = 0;
    while (done < bytes) {
        const uint32_t at = address + done;
        // A page's address wraps within it: a write never crosses its end.
        const uint32_t length = std::min(chip_.pageBytes - at % chip_.pageBytes, bytes - done);
        if (!selectPolling(false, at) || !sendAddress(at))
            return failure(Result::NoAnswer);
        for (uint32_t i = 0; i < length; ++i) {
            if (!sendByte(data[done]))
                return failure(Result::NoAnswer);
            ++done;
            if (progress_ && !progress_(done, bytes) && done < bytes) {
                stop();
                waitForWriteCycle(at);
                return failure(Result::Cancelled);
            }
        }
        stop();   // the chip writes the page now
    }
    return waitForWriteCycle(address) ? Result::Done : failure(Result::NoAnswer);
}
