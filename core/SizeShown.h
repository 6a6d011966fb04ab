// What a dump's own bytes say of the cartridge's size: a ROM read past its
// end shows itself again (the cartridge decodes only the address lines its
// ROM needs), so a dump that repeats from a smaller size is larger than the
// cartridge.
#pragma once

#include <cstddef>
#include <cstdint>

// The smallest power of two, at least `smallest` and below `size`, that
// divides `size` and every `image` byte repeats after; 0 when there is none.
uint32_t repeatsEvery(const uint8_t *image, size_t size, uint32_t smallest);
