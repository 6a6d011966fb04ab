// What a cartridge's own bytes say of its mapper. Every function takes
// untrusted bytes and reads none past `length`.
//
// Codemasters cartridges (Master System) carry a header of 16 bytes at ROM
// offset 0x7FE0: the number of 16 KiB banks (0x7FE0), a build date and time
// (0x7FE1-0x7FE5), a checksum word (0x7FE6, little-endian), 0x10000 minus
// that checksum (0x7FE8) and zeros at 0x7FEA-0x7FEF. It is known by that
// structure; the checksum itself is not judged (how it is summed is not
// published well enough to trust).
//
// A Mega Drive cartridge larger than the console's 4 MiB cartridge bus shows
// its upper pages through the Sega 315-5779 mapper; its header states a ROM
// end above 0x3FFFFF, or (homebrew on the same mapper) the system type
// "SEGA SSF".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct MegaDriveHeader;

constexpr uint32_t kCodemastersHeaderOffset = 0x7FE0;
constexpr size_t kCodemastersHeaderLength = 16;

struct CodemastersHeader {
    uint8_t banks = 0;          // 16 KiB banks of the ROM
    uint8_t built[5] = {};      // date and time, as stored
    uint16_t checksum = 0;
    uint32_t romSize() const { return uint32_t(banks) * 0x4000; }
};

// The header in the `length` bytes at `header`, which stand at ROM offset
// kCodemastersHeaderOffset; nullopt when they are fewer than 16 or do not
// have its structure (a bank count of at least 2, since the header lies in
// bank 1; the checksum and its complement adding up to 0x10000; six zeros).
std::optional<CodemastersHeader> parseCodemastersHeader(const uint8_t *header, size_t length);

// Whether a Mega Drive header asks for the Sega 315-5779 mapper: its ROM end
// lies above 0x3FFFFF, or its system type starts with "SEGA SSF".
bool megaDriveHeaderAsksFor315_5779(const MegaDriveHeader &header);
