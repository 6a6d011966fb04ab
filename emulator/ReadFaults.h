// Faults and pacing of DUMP.ROM reads, for tests of a dumper that misbehaves
// (a cartridge pulled mid-dump, a device unplugged) or is as slow as real USB.
#pragma once

#include <chrono>
#include <cstdint>

namespace emu {

// Decides which reads fail. A read is one request that reaches the device.
class ReadFaults {
public:
    // failFromOffset: reads touching this offset or beyond fail (-1: never).
    // failAfterReads: once this many reads succeeded, every later one fails (-1: never).
    ReadFaults(int64_t failFromOffset, int64_t failAfterReads);

    // Whether the read of [offset, offset + length) may succeed; counts it if so.
    bool admit(uint64_t offset, uint64_t length);

    int64_t successfulReads() const { return successfulReads_; }

private:
    int64_t failFromOffset_;
    int64_t failAfterReads_;
    int64_t successfulReads_ = 0;
};

// Paces transfers so that the long-run rate is `bytesPerSecond`: each
// transfer is due when the ones before it would have finished at that rate.
class Throttle {
public:
    using Clock = std::chrono::steady_clock;

    explicit Throttle(int64_t bytesPerSecond);   // 0 or less: no pacing

    // How long to wait, at time `now`, before delivering `bytes`.
    std::chrono::nanoseconds delayFor(uint64_t bytes, Clock::time_point now);

private:
    int64_t bytesPerSecond_;
    bool started_ = false;
    Clock::time_point due_;
};

}  // namespace emu
