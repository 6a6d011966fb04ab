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

bool writeImageFile(const std::string &path, const std::vector<uint8_t> &image);

// Header checksums: the Mega Drive sum of big-endian words from 0x200 to the
// end, and the Master System byte sum over the range of the header's size
// code, the header left out.
uint16_t megaDriveChecksum(const std::vector<uint8_t> &image);
bool megaDriveChecksumValid(const std::vector<uint8_t> &image);
uint16_t masterSystemChecksum(const std::vector<uint8_t> &image);
bool masterSystemChecksumValid(const std::vector<uint8_t> &image);
