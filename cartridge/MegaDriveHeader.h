// The Mega Drive header at 0x100..0x1FF of a ROM image, and the checksum it
// states. Every function takes untrusted bytes and reads none past `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct MegaDriveHeader {
    std::string systemName;     // 0x100, 16 bytes (starts with "SEGA")
    std::string copyright;      // 0x110, 16 (copyright and date)
    std::string domesticTitle;  // 0x120, 48 (raw bytes: may be Shift-JIS)
    std::string overseasTitle;  // 0x150, 48
    std::string serial;         // 0x180, 14
    uint16_t checksum = 0;      // 0x18E, big-endian
    std::string deviceSupport;  // 0x190, 16
    uint32_t romStart = 0, romEnd = 0;   // 0x1A0, 0x1A4, big-endian, end inclusive
    uint32_t ramStart = 0, ramEnd = 0;   // 0x1A8, 0x1AC
    bool backupRam = false;     // "RA" at 0x1B0
    std::string region;         // 0x1F0, 3 bytes
};

// The header of a ROM image given by its first `length` bytes; nullopt when
// the bytes end before 0x200 or the system name does not start with "SEGA".
// Text fields keep their raw bytes (see headerText for display).
std::optional<MegaDriveHeader> parseMegaDriveHeader(const uint8_t *rom, size_t length);

// The 16-bit sum, modulo 65536, of the big-endian words from 0x200 to the end
// of the image (a last odd byte counts as the high byte of a word); 0 for an
// image of 0x200 bytes or fewer.
uint16_t megaDriveChecksum(const uint8_t *rom, size_t length);

// ROM size the header states (romEnd + 1) when plausible: above 0x200 and at
// most `limit`; else 0.
uint32_t megaDriveHeaderRomSize(const MegaDriveHeader &header, uint32_t limit);

// The checksum of the ROM the header describes: megaDriveChecksum up to the
// header's ROM end + 1 when megaDriveHeaderRomSize(header, limit) gives a size
// and the image holds it, else up to the image's end. A dump larger than its
// ROM (a 512K game saved as 1M) is then summed over the ROM alone.
uint16_t megaDriveRomChecksum(const uint8_t *rom, size_t length, const MegaDriveHeader &header, uint32_t limit);
