// The built-in Master System game table, keyed by the CRC-32 of the first
// 8192 bytes of the ROM. Names are ASCII.
#pragma once

#include <cstddef>
#include <cstdint>

struct SmsGameRecord {
    const char *name;
    uint32_t size;         // bytes
    uint32_t crc32;        // key
    uint32_t full_crc32;   // CRC-32 of the whole image
};

extern const SmsGameRecord smsGameDatabase[];
extern const size_t smsGameDatabaseRows;

// The first row whose key matches (rows sharing a key resolve to the
// earliest), or nullptr.
const SmsGameRecord *findSmsGame(uint32_t key);

// The first row whose size and whole-image CRC-32 match, or nullptr.
const SmsGameRecord *findSmsGameByWholeImage(uint32_t size, uint32_t fullCrc32);
