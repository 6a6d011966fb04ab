// A small I2C master for the serial EEPROMs (24Cxx) of Mega Drive
// cartridges, driven through bus writes and reads of the window (I2cPort),
// one line change per bus write. Plain C++.
//
// The lines are the wiring's bits (I2cBus). The last value written to each
// bus word is kept, so that changing one line leaves the other where it was
// when both share a word; a write that would change nothing is not sent.
// Writes are gathered and sent together before each read of the data line.
//
// Every transfer starts from idle lines and ends with idle() whatever
// happens (done, cancelled, a chip that does not answer, a port that
// fails): a STOP, then SCL and SDA high, so that the game still reads its
// save. A transfer's progress is told by bytes, and Cancel is asked between
// two bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/EepromChip.h"
#include "core/I2cBus.h"
#include "core/I2cPort.h"

class I2cMaster {
public:
    enum class Result {
        Done,
        PortFailed,   // a bus write or a read of the window failed
        NoAnswer,     // the chip did not acknowledge (not after polling either)
        Cancelled,    // the progress callback asked to stop
        OutOfRange,   // the bytes asked for lie past the chip's end
    };
    // Called after each byte read or written with the bytes done so far and
    // the transfer's total; false stops the transfer there (Cancel).
    using Progress = std::function<bool(uint32_t done, uint32_t total)>;

    // A write cycle takes a few milliseconds, during which the chip
    // acknowledges no device select: it is polled until it does, at most
    // this many times, never for a fixed time.
    static constexpr int kMostAckPolls = 1000;
    // Bus writes gathered at most before they are sent.
    static constexpr size_t kMostGatheredWrites = 64;

    I2cMaster(I2cPort &port, const I2cBus &bus, const EepromChip &chip);

    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // A random read of `bytes` bytes from `address`, run on sequentially.
    Result read(uint32_t address, uint8_t *into, uint32_t bytes);
    // Writes `bytes` bytes from `address`, page by page: each page waits for
    // the last one's write cycle by polling for the chip's ACK, and the last
    // one's cycle is waited for before Done. Cancel stops between two bytes:
    // the page's bytes sent so far are written (the STOP starts the cycle),
    // and the cycle is waited for.
    Result write(uint32_t address, const uint8_t *data, uint32_t bytes);

    // The bus conditions and bits, for transfers of one's own. SCL is low
    // between them, after START until STOP.
    void start();
    void stop();
    void sendBit(bool level);
    bool receiveBit();
    // Sends a byte in the chip's bit order; true when the chip acknowledged.
    bool sendByte(uint8_t value);
    // Receives a byte in the chip's bit order and acknowledges it or not.
    uint8_t receiveByte(bool acknowledge);
    // A STOP, then SCL and SDA high, every write sent. Also after a failed
    // port (the lines' words are then written whole again). False when the
    // port failed, now or since the last idle().
    bool idle();

    // Device selects that the chip did not acknowledge in all transfers so
    // far (write cycles polled, or a chip that does not answer).
    int unansweredSelects() const { return unanswered_; }

private:
    void begin();
    void setLine(const I2cOutLine &line, bool level);
    void setScl(bool level);
    void setSda(bool level);
    void flush();
    void sendBits(uint8_t value);
    uint8_t receiveBits();
    uint8_t selectByte(bool read, uint32_t address) const;
    bool selectPolling(bool read, uint32_t address);
    bool sendAddress(uint32_t address);
    bool waitForWriteCycle(uint32_t address);
    Result readRun(uint32_t address, uint8_t *into, uint32_t bytes);
    Result writeRun(uint32_t address, const uint8_t *data, uint32_t bytes);
    Result failure(Result otherwise) const { return failed_ ? Result::PortFailed : otherwise; }
    Result finish(Result result);

    I2cPort &port_;
    I2cBus bus_;
    EepromChip chip_;
    Progress progress_;
    std::map<uint32_t, uint16_t> words_;   // the last value written to each bus word
    std::vector<I2cBusWrite> gathered_;
    bool known_ = false;   // whether words_ is what the cartridge last took
    bool scl_ = true;
    bool sda_ = true;
    bool failed_ = false;
    int unanswered_ = 0;
};
