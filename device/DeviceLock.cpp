/*
 * Takes the drive's lock in the constructor and gives it back through release(), on destruction or
 * before another lock is moved in, with state_ telling whether handle_ holds anything to unlock.
 */
#include "device/DeviceLock.h"

#include "device/platform/Platform.h"

#include <utility>

DeviceLock::DeviceLock(const std::string &drive)
{
    if (drive.empty()) {
        reason_ = "no dumper drive";
        return;
    }
    state_ = platform::lockDrive(drive, handle_, reason_);
}

DeviceLock::~DeviceLock() { release(); }

// The source becomes Unavailable, so its destructor does not unlock what this object now holds.
DeviceLock::DeviceLock(DeviceLock &&other) noexcept
    : state_(std::exchange(other.state_, State::Unavailable)),
      handle_(std::exchange(other.handle_, -1)),
      reason_(std::move(other.reason_))
{
}

DeviceLock &DeviceLock::operator=(DeviceLock &&other) noexcept
{
    if (this != &other) {
        release();
        state_ = std::exchange(other.state_, State::Unavailable);
        handle_ = std::exchange(other.handle_, -1);
        reason_ = std::move(other.reason_);
    }
    return *this;
}

void DeviceLock::release()
{
    if (state_ == State::Held)
        platform::unlockDrive(handle_);
    state_ = State::Unavailable;
    handle_ = -1;
}
