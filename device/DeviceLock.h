// An exclusive lock on one dumper, held by the operating system so that a
// crashed process lets go of it. Two clients sending commands to the same
// dumper would page each other's cartridge window away mid-dump. The lock is
// the dumper's own (its drive folder on Linux, a system-wide mutex named
// after its volume on Windows), so every process meets it, whoever runs it.
#pragma once

#include <cstdint>
#include <string>

// Holds the dumper at one drive for this process while it lives.
class DeviceLock {
public:
    // Busy: another holder has it (another process, or another DeviceLock in
    // this one). Unavailable: the lock could not be taken at all (reason()
    // says why); no operation may go on then.
    enum class State { Held, Busy, Unavailable };

    DeviceLock() = default;                          // holds nothing (state Unavailable)
    // Tries once and never waits. Every path to the same drive folder takes the same lock.
    explicit DeviceLock(const std::string &drive);
    ~DeviceLock();                                   // releases
    DeviceLock(DeviceLock &&other) noexcept;
    DeviceLock &operator=(DeviceLock &&other) noexcept;
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    State state() const { return state_; }
    bool held() const { return state() == State::Held; }
    // Why the lock could not be taken, when Unavailable.
    const std::string &reason() const { return reason_; }

private:
    void release();

    State state_ = State::Unavailable;
    intptr_t handle_ = -1;   // what the system holds while held
    std::string reason_;
};
