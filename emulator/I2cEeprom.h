// A serial EEPROM (24Cxx) on a cartridge, as the two I2C lines see it: the
// chip of the emulated dumper's EEPROM cartridges, and the model the
// client's I2C master is tested against. It takes the master's levels of
// SCL and SDA after each bus write and shows the data line as the bus
// would: low where the master or the chip pulls it low.
//
// What it models (public datasheets and emulators' documentation):
// - START (SDA falls while SCL is high) and STOP (SDA rises while SCL is
//   high); bits are taken while SCL rises, and the chip changes its data
//   output after SCL falls.
// - X24C01 (128 B): after START seven word-address bits and R/W, LSB first
//   like its data. 24C02-24C16: a device select (1010, three bits, R/W),
//   whose bits above the chip's size must be 0 (pins tied low), the rest
//   carrying address bits 8-10; then one word-address byte. 24C32/24C64: a
//   device select with its three bits 0, then two address bytes. MSB first.
// - A random read is a dummy write of the address, a repeated START and a
//   select with R/W = 1; reads run on while the master acknowledges,
//   wrapping at the chip's end. A read select without a dummy write reads
//   on from the chip's own address.
// - Writes go into the page of the address given (4, 8, 16 or 32 bytes),
//   wrapping within it, and are written at STOP; a START before the STOP
//   drops them. Then the chip is busy (a write cycle): it acknowledges no
//   device select for a number of later bus writes and for a time.
//
// A bus write that changes both lines is taken in the order that keeps the
// data set up around the clock: when SCL rises, SDA changes first; when
// SCL falls, SCL changes first.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

#include "emulator/SaveRam.h"

namespace emu {

struct EepromKind {
    enum class Addressing { SevenBit, OneByte, TwoBytes };
    size_t bytes = 0;
    Addressing addressing = Addressing::OneByte;
    size_t pageBytes = 0;
    bool lsbFirst = false;
    const char *name = "";
};

// The chip of that many bytes: X24C01 (128), 24C02 (256), 24C04 (512),
// 24C08 (1024), 24C16 (2048), 24C32 (4096), 24C64 (8192); nullptr for any
// other size.
const EepromKind *eepromKindOfSize(size_t bytes);

// How long a page's write cycle keeps the chip busy: until both have passed.
struct WriteCycle {
    int64_t busWrites = 0;
    std::chrono::nanoseconds time{0};
};

class I2cEeprom {
public:
    using Clock = std::chrono::steady_clock;
    enum class Condition { None, Start, Stop };

    // `storage` holds the chip's bytes (its size is the kind's).
    I2cEeprom(const EepromKind &kind, SaveRam storage, WriteCycle cycle);

    // The master's levels after a bus write (true: high). `now` times the
    // write cycle.
    void drive(bool scl, bool sda, Clock::time_point now = Clock::now());
    // The data line as the bus shows it.
    bool sda() const { return masterSda_ && chipSda_; }
    bool scl() const { return scl_; }

    const EepromKind &kind() const { return kind_; }
    const SaveRam &storage() const { return storage_; }

    // What a test looks at: the last START or STOP, whether the chip waits
    // for a START with both lines high, the pages written, the device
    // selects left unacknowledged while busy, and whether it is busy now.
    Condition lastCondition() const { return lastCondition_; }
    bool idle() const { return state_ == State::Standby && scl_ && sda(); }
    int64_t pagesWritten() const { return pagesWritten_; }
    int64_t busySelects() const { return busySelects_; }
    bool busy(Clock::time_point now = Clock::now()) const;

private:
    enum class State {
        Standby,   // waits for START
        Select,    // takes the first byte after START
        Address,   // takes a word-address byte
        Write,     // takes data bytes into the page
        Read,      // sends data bytes
        Ignore,    // not addressed: waits for START or STOP
    };

    void clockRises();
    void clockFalls(Clock::time_point now);
    void dataChanges(bool level);
    void startCondition();
    void stopCondition(Clock::time_point now);
    bool takeByte(uint8_t byte, Clock::time_point now);
    bool takeSelect(uint8_t byte, Clock::time_point now);
    void beginWrite();
    bool sendsBit(int index) const;
    bool receiving() const;

    EepromKind kind_;
    SaveRam storage_;
    WriteCycle cycle_;

    bool scl_ = true;
    bool masterSda_ = true;
    bool chipSda_ = true;   // released
    State state_ = State::Standby;
    State next_ = State::Standby;   // from the end of the acknowledge under way
    int bit_ = 0;           // 0-7 the byte's bits, 8 its acknowledge
    bool clocked_ = false;  // SCL rose since START or since it last fell
    uint8_t shift_ = 0;     // the byte being taken
    uint8_t sending_ = 0;   // the byte being sent
    bool masterAcked_ = false;
    int addressBytesLeft_ = 0;
    size_t address_ = 0;    // the chip's address counter
    size_t pageStart_ = 0;
    std::map<size_t, uint8_t> page_;   // bytes taken for the page, by address
    Condition lastCondition_ = Condition::None;
    int64_t busWrites_ = 0;
    int64_t busyUntilWrite_ = 0;
    Clock::time_point busyUntil_{};
    int64_t pagesWritten_ = 0;
    int64_t busySelects_ = 0;
};

}  // namespace emu
