// The two I2C lines driven by hand, for tests of the emulated EEPROM: a
// START, a STOP and bytes sent and taken, one line change per call of
// `set`, in the bit order the test names. Tests only.
#pragma once

#include <cstdint>
#include <functional>

class I2cLines {
public:
    // `set` puts the master's levels of SCL and SDA on the bus; `sda` reads
    // the data line as the bus shows it.
    I2cLines(std::function<void(bool scl, bool sda)> set, std::function<bool()> sda)
        : set_(std::move(set)), sda_(std::move(sda))
    {
    }

    void start()
    {
        if (!scl_) {
            level(false, true);
            level(true, true);
        }
        level(true, false);
        level(false, false);
    }

    void stop()
    {
        level(false, false);
        level(true, false);
        level(true, true);
    }

    // True when the chip acknowledged.
    bool send(uint8_t byte, bool lsbFirst = false)
    {
        for (int i = 0; i < 8; ++i)
            clock(((lsbFirst ? byte >> i : byte >> (7 - i)) & 1) != 0);
        return !clock(true);
    }

    uint8_t take(bool acknowledge, bool lsbFirst = false)
    {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
            if (clock(true))
                byte = static_cast<uint8_t>(byte | (lsbFirst ? 1u << i : 0x80u >> i));
        }
        clock(!acknowledge);
        return byte;
    }

    // One clock with SDA at `level`: the data line as read while SCL is high.
    bool clock(bool level)
    {
        this->level(false, level);
        this->level(true, level);
        const bool seen = sda_();
        this->level(false, level);
        return seen;
    }

private:
    void level(bool scl, bool sda)
    {
        if (scl == scl_ && sda == sdaOut_)
            return;
        // One line at a time: the data line first while the clock is low.
        if (sda != sdaOut_ && scl != scl_ && !scl_) {
            set_(scl_, sda);
            sdaOut_ = sda;
        }
        scl_ = scl;
        sdaOut_ = sda;
        set_(scl_, sdaOut_);
    }

    std::function<void(bool, bool)> set_;
    std::function<bool()> sda_;
    bool scl_ = true;
    bool sdaOut_ = true;
};
