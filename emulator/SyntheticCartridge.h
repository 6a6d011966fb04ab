// Synthetic cartridge images made by the project; never real game ROMs.
// Every 16 KiB bank is filled so that a wrong bank, a swapped byte lane or a
// missed command shows in the dumped data: each byte mixes the seed, its bank
// number and its offset in the bank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A Mega Drive image of `size` bytes with a valid header ("SEGA MEGA DRIVE "
// at 0x100, ROM end, checksum at 0x18E). `seed` varies the content. Images
// below 0x200 bytes get no header.
std::vector<uint8_t> makeMegaDriveImage(size_t size, uint32_t seed = 1);

// A Master System image of `size` bytes with a "TMR SEGA" header at 0x7FF0
// when the image is at least 32 KiB.
std::vector<uint8_t> makeMasterSystemImage(size_t size, uint32_t seed = 1);

// Changes 4 bytes of the image below offset 8192 (at 0x1000..0x1003, away from
// the headers) so that the CRC-32 of the first 8192 bytes becomes `key`; the
// image must hold at least 8192 bytes. CRC-32 is linear, so 4 free bytes
// reach any value. Mega Drive images keep a valid header checksum (through a
// compensating word at 8192, so they need at least 8194 bytes); Master System
// images with a header get their checksum updated. False, with the image
// unchanged, when the image is too small.
bool forceFirst8kCrc(std::vector<uint8_t> &image, uint32_t key, bool megaDrive);

// Changes 4 bytes at 0x3000 (past the first 8 KiB, so a key set with
// forceFirst8kCrc stays) so that the CRC-32 of the whole image becomes
// `crc`. Header checksums are not kept. False when the image is too small.
bool forceWholeCrc(std::vector<uint8_t> &image, uint32_t crc);

// Writes the Mega Drive header's extra memory field: "RA" at 0x1B0, `type`
// at 0x1B2 (0xF8 RAM on the odd bytes, 0xB8 the same but volatile, 0xF0 even
// bytes, 0xE0 both, 0xE8 a serial EEPROM), then 0x20 (0x40 for 0xE8), and
// the first and last byte address at 0x1B4 and 0x1B8, big-endian. The field
// lies outside the summed range, so the header checksum stays valid; it lies
// in the first 8 KiB, so set it before forceFirst8kCrc. False, with the
// image unchanged, when the image holds no header (below 0x200 bytes).
bool setMegaDriveRamField(std::vector<uint8_t> &image, uint8_t type, uint32_t first, uint32_t last);

// Writes the Mega Drive header's system type at 0x100 (16 bytes, padded with
// blanks), e.g. "SEGA SSF" for a cartridge on the 315-5779 mapper. The field
// lies outside the summed range. False when the image holds no header.
bool setMegaDriveSystemType(std::vector<uint8_t> &image, const char *type);

// Writes a Codemasters header at 0x7FE0: the number of 16 KiB banks (0x7FE0),
// a build date and time in BCD (0x7FE1-0x7FE5), a checksum word
// (little-endian, 0x7FE6; here the sum of the little-endian words outside
// the header), 0x10000 minus it (0x7FE8) and zeros at 0x7FEA-0x7FEF. A
// "TMR SEGA" header's checksum is brought up to date. False, with the image
// unchanged, below 32 KiB.
bool setCodemastersHeader(std::vector<uint8_t> &image);

bool writeImageFile(const std::string &path, const std::vector<uint8_t> &image);

// Header checksums: the Mega Drive sum of big-endian words from 0x200 to the
// end, and the Master System byte sum over the range of the header's size
// code, the header left out.
uint16_t megaDriveChecksum(const std::vector<uint8_t> &image);
bool megaDriveChecksumValid(const std::vector<uint8_t> &image);
uint16_t masterSystemChecksum(const std::vector<uint8_t> &image);
bool masterSystemChecksumValid(const std::vector<uint8_t> &image);
