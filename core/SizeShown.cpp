#include "core/SizeShown.h"

#include <cstring>

uint32_t repeatsEvery(const uint8_t *image, size_t size, uint32_t smallest)
{
    if (smallest == 0)
        return 0;
    uint32_t period = 1;
    while (period < smallest)
        period *= 2;
    for (; period < size; period *= 2) {
        // The bytes from `period` on equal those `period` earlier: the whole
        // image is the first `period` bytes, again and again.
        if (size % period == 0 && std::memcmp(image, image + period, size - period) == 0)
            return period;
    }
    return 0;
}
