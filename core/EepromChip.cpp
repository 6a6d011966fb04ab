/*
 * Picks addressing, page size and bit order from the exact byte count alone.
 */
#include "core/EepromChip.h"

std::optional<EepromChip> eepromChipOfSize(uint32_t bytes)
{
    using A = EepromChip::Addressing;
    switch (bytes) {
    case 128: return EepromChip{bytes, A::SevenBit, 4, true};
    case 256: return EepromChip{bytes, A::OneByte, 8, false};
    case 512:
    case 1024:
    // 2048 bytes take 11 address bits: 8 in the address byte, 3 as block bits.
    case 2048: return EepromChip{bytes, A::OneByte, 16, false};
    case 4096:
    case 8192: return EepromChip{bytes, A::TwoBytes, 32, false};
    default: return std::nullopt;
    }
}
