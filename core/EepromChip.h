// The serial EEPROMs (24Cxx) that Mega Drive cartridges keep their saves in,
// as the I2C master must address them. Plain C++.
//
//   X24C01          128 B  7-bit mode: after START seven word-address bits and
//                          R/W, no device select; bits LSB first; pages of 4
//   24C02          256 B   device select (1010, three block bits, R/W), one
//   24C04..24C16   512 B-  word-address byte, MSB first; the block bits carry
//                  2 KiB   the address bits above the byte; pages of 8 (24C02)
//                          or 16
//   24C32, 24C64   4-8 KiB device select, two word-address bytes; pages of 32
#pragma once

#include <cstdint>
#include <optional>

struct EepromChip {
    enum class Addressing {
        SevenBit,   // X24C01: the address travels in the first byte
        OneByte,    // device select with block bits, then one address byte
        TwoBytes,   // device select, then two address bytes
    };
    uint32_t bytes = 0;
    Addressing addressing = Addressing::OneByte;
    uint32_t pageBytes = 0;   // a write stays within one page
    bool lsbFirst = false;    // the X24C01 sends every bit LSB first
};

// The chip of that many bytes (128, 256, 512, 1024, 2048, 4096 or 8192);
// none for any other size.
std::optional<EepromChip> eepromChipOfSize(uint32_t bytes);
