#include "emulator/ReadFaults.h"

namespace emu {

ReadFaults::ReadFaults(int64_t failFromOffset, int64_t failAfterReads)
    : failFromOffset_(failFromOffset), failAfterReads_(failAfterReads)
{
}

bool ReadFaults::admit(uint64_t offset, uint64_t length)
{
    if (failFromOffset_ >= 0 && length > 0 &&
        offset + length > static_cast<uint64_t>(failFromOffset_))
        return false;
    if (failAfterReads_ >= 0 && successfulReads_ >= failAfterReads_)
        return false;
    ++successfulReads_;
    return true;
}

Throttle::Throttle(int64_t bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

std::chrono::nanoseconds Throttle::delayFor(uint64_t bytes, Clock::time_point now)
{
    if (bytesPerSecond_ <= 0)
        return std::chrono::nanoseconds(0);
    // Idle time is not banked: a pause does not buy a later burst.
    if (!started_ || due_ < now) {
        due_ = now;
        started_ = true;
    }
    // Whole seconds and the rest apart, so the product cannot overflow.
    const uint64_t rate = static_cast<uint64_t>(bytesPerSecond_);
    const uint64_t nanos = (bytes / rate) * 1000000000ull + (bytes % rate) * 1000000000ull / rate;
    due_ += std::chrono::nanoseconds(static_cast<int64_t>(nanos));
    return std::chrono::duration_cast<std::chrono::nanoseconds>(due_ - now);
}

}  // namespace emu
