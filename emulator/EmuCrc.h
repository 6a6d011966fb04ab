// Checksums of the emulated dumper. Written apart from the client's own so
// that a fault in either side shows up against the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// CRC-16/XMODEM (polynomial 0x1021, preset 0, no reflection, no final XOR),
// a byte at a time through steps worked out bit by bit from the polynomial:
// every command sector is checked, thousands of them for one EEPROM save.
uint16_t crc16Xmodem(const uint8_t *data, size_t length);

// Standard CRC-32 (IEEE 802.3, zlib's).
uint32_t crc32Ieee(const uint8_t *data, size_t length);

}  // namespace emu
