/*
 * Turns pairs of SCL and SDA levels into the behaviour of a serial EEPROM. drive() sorts each bus
 * write into a clock edge, a START or STOP, or a plain data change; the clock edges shift bits in
 * or out, and takeByte() decides at the eighth bit whether a byte is acknowledged and which state
 * follows. That state waits in next_ until the ninth clock falls. Data bytes gather in page_ and
 * reach the storage only at STOP, which also starts the busy period that takeSelect() checks.
 */
#include "emulator/I2cEeprom.h"

#include <utility>

namespace emu {

namespace {

constexpr uint8_t kDeviceType = 0xA0;   // 1010 in a device select's top bits

constexpr EepromKind kKinds[] = {
    {128, EepromKind::Addressing::SevenBit, 4, true, "X24C01"},
    {256, EepromKind::Addressing::OneByte, 8, false, "24C02"},
    {512, EepromKind::Addressing::OneByte, 16, false, "24C04"},
    {1024, EepromKind::Addressing::OneByte, 16, false, "24C08"},
    {2048, EepromKind::Addressing::OneByte, 16, false, "24C16"},
    {4096, EepromKind::Addressing::TwoBytes, 32, false, "24C32"},
    {8192, EepromKind::Addressing::TwoBytes, 32, false, "24C64"},
};

}  // namespace

const EepromKind *eepromKindOfSize(size_t bytes)
{
    for (const EepromKind &kind : kKinds) {
        if (kind.bytes == bytes)
            return &kind;
    }
    return nullptr;
}

I2cEeprom::I2cEeprom(const EepromKind &kind, SaveRam storage, WriteCycle cycle)
    : kind_(kind), storage_(std::move(storage)), cycle_(cycle)
{
}

bool I2cEeprom::busy(Clock::time_point now) const
{
    // drive() counts a bus write before acting on it. With cycle_.busWrites = 3 and a STOP at
    // write 100, busyUntilWrite_ is 103: writes 101 and 102 find the chip busy, and 103 does not
    // if the time has passed too.
    return busWrites_ < busyUntilWrite_ || now < busyUntil_;
}

bool I2cEeprom::receiving() const
{
    return state_ == State::Select || state_ == State::Address || state_ == State::Write;
}

bool I2cEeprom::sendsBit(int index) const
{
    // index counts bits in the order they are sent: for 0x80, index 0 gives 1 when the MSB goes
    // first and 0 when the LSB does.
    const int shift = kind_.lsbFirst ? index : 7 - index;
    return ((sending_ >> shift) & 1) != 0;
}

void I2cEeprom::drive(bool scl, bool sda, Clock::time_point now)
{
    ++busWrites_;
    if (scl_ && !scl) {
        scl_ = false;
        clockFalls(now);
        dataChanges(sda);
    } else if (!scl_ && scl) {
        // The new level must be in place before clockRises() samples it, or the bit would be read
        // from the previous bus write's level.
        dataChanges(sda);
        scl_ = true;
        clockRises();
    } else {
        // The bus level is compared, not the master's own: while the chip holds SDA low, a move by
        // the master changes nothing on the line and makes neither START nor STOP.
        const bool before = this->sda();
        masterSda_ = sda;
        if (scl_ && before != this->sda()) {
            if (this->sda())
                stopCondition(now);
            else
                startCondition();
        }
    }
}

// With SCL low the data line may change freely.
void I2cEeprom::dataChanges(bool level)
{
    masterSda_ = level;
}

void I2cEeprom::startCondition()
{
    lastCondition_ = Condition::Start;
    // A page not ended by STOP is not written.
    page_.clear();
    // Reached from any state, so this is also the repeated START. address_ is left alone, which
    // lets the address of a dummy write carry over to the read that follows.
    state_ = State::Select;
    bit_ = 0;
    shift_ = 0;
    clocked_ = false;
    chipSda_ = true;
}

void I2cEeprom::stopCondition(Clock::time_point now)
{
    lastCondition_ = Condition::Stop;
    // A write that sent an address but no data leaves page_ empty, so its STOP starts no busy
    // period.
    if (state_ == State::Write && !page_.empty()) {
        for (const auto &byte : page_)
            storage_.write(byte.first, byte.second);
        page_.clear();
        ++pagesWritten_;
        busyUntilWrite_ = busWrites_ + cycle_.busWrites;
        busyUntil_ = now + cycle_.time;
    }
    state_ = State::Standby;
    chipSda_ = true;
}

void I2cEeprom::clockRises()
{
    clocked_ = true;
    if (receiving() && bit_ < 8) {
        if (sda())
            shift_ = static_cast<uint8_t>(shift_ | (kind_.lsbFirst ? 1u << bit_ : 0x80u >> bit_));
    } else if (state_ == State::Read && bit_ == 8) {
        masterAcked_ = !sda();
    }
}

void I2cEeprom::clockFalls(Clock::time_point now)
{
    // SCL falling after START ends no bit.
    if (!clocked_)
        return;
    clocked_ = false;
    if (receiving()) {
        if (bit_ < 7) {
            ++bit_;
            return;
        }
        if (bit_ == 7) {
            // The byte is whole: the chip acknowledges it through the ninth clock.
            bit_ = 8;
            // Staying in the same state is the default; takeByte() changes next_ only when the
            // byte ends a phase, so data bytes of a page stay in Write.
            next_ = state_;
            const bool ack = takeByte(shift_, now);
            chipSda_ = !ack;
            if (!ack)
                next_ = State::Ignore;
            return;
        }
        // The acknowledge ends; a read begins with its first bit.
        state_ = next_;
        bit_ = 0;
        shift_ = 0;
        chipSda_ = true;
        if (state_ == State::Read) {
            sending_ = storage_.read(address_);
            chipSda_ = sendsBit(0);
        }
        return;
    }
    if (state_ == State::Read) {
        if (bit_ < 7) {
            ++bit_;
            chipSda_ = sendsBit(bit_);
        } else if (bit_ == 7) {
            bit_ = 8;
            chipSda_ = true;   // the master acknowledges, or not
        } else {
            // The counter advances even when the master does not acknowledge, so a later read
            // without an address starts at the byte after the last one sent.
            address_ = (address_ + 1) % kind_.bytes;
            bit_ = 0;
            if (masterAcked_) {
                sending_ = storage_.read(address_);
                chipSda_ = sendsBit(0);
            } else {
                state_ = State::Ignore;
            }
        }
        return;
    }
    // Ignore, or the acknowledge of a byte not taken ends.
    chipSda_ = true;
}

// A byte taken: whether the chip acknowledges it. The state it leads to
// (next_) holds from the acknowledge's end.
bool I2cEeprom::takeByte(uint8_t byte, Clock::time_point now)
{
    switch (state_) {
    case State::Select: return takeSelect(byte, now);
    case State::Address:
        // Of two address bytes the high one comes first and replaces the whole counter. The low
        // byte keeps the bits above it: on a 24C16, select 0xA6 sets block 3 (0x300), and word
        // address 0x12 then makes 0x312.
        if (kind_.addressing == EepromKind::Addressing::TwoBytes && addressBytesLeft_ == 2)
            address_ = static_cast<size_t>(byte) << 8;
        else
            address_ = (address_ & ~size_t{0xFF}) | byte;
        if (--addressBytesLeft_ == 0) {
            address_ %= kind_.bytes;
            beginWrite();
        }
        return true;
    case State::Write:
        // With 8-byte pages and address 0x1E, pageStart_ is 0x18 and the bytes go to 0x1E, 0x1F,
        // then 0x18. A ninth byte replaces the first one in the map.
        page_[pageStart_ + address_ % kind_.pageBytes] = byte;
        address_ = pageStart_ + (address_ + 1) % kind_.pageBytes;
        return true;
    case State::Standby:
    case State::Read:
    case State::Ignore: break;
    }
    return false;
}

bool I2cEeprom::takeSelect(uint8_t byte, Clock::time_point now)
{
    bool read = false;
    switch (kind_.addressing) {
    case EepromKind::Addressing::SevenBit:
        read = (byte & 0x80) != 0;
        break;
    case EepromKind::Addressing::OneByte: {
        const size_t blocks = kind_.bytes / 256;
        const size_t block = (byte >> 1) & 0x07;
        // A 512-byte chip has two blocks, so selects 0xA0 to 0xA3 pass and 0xA4, block 2, is
        // refused.
        if ((byte & 0xF0) != kDeviceType || block >= blocks)
            return false;
        read = (byte & 1) != 0;
        break;
    }
    case EepromKind::Addressing::TwoBytes:
        if ((byte & 0xFE) != kDeviceType)
            return false;
        read = (byte & 1) != 0;
        break;
    }
    // Tested once the select is known to be for this chip and before address_ changes: selects for
    // others are not counted, and a refused one leaves the counter as it was.
    if (busy(now)) {
        ++busySelects_;
        return false;
    }
    switch (kind_.addressing) {
    case EepromKind::Addressing::SevenBit:
        address_ = byte & 0x7F;
        if (read)
            next_ = State::Read;
        else
            beginWrite();
        return true;
    case EepromKind::Addressing::OneByte:
        // The block bits of a read select are not used; the read goes on from address_.
        if (!read) {
            address_ = static_cast<size_t>((byte >> 1) & 0x07) << 8;
            addressBytesLeft_ = 1;
        }
        break;
    case EepromKind::Addressing::TwoBytes:
        addressBytesLeft_ = 2;
        break;
    }
    next_ = read ? State::Read : State::Address;
    return true;
}

void I2cEeprom::beginWrite()
{
    next_ = State::Write;
    pageStart_ = address_ - address_ % kind_.pageBytes;
    page_.clear();
}

}  // namespace emu
