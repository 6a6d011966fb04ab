// The built-in Mega Drive game table, keyed by the CRC-32 of the cartridge's
// first 8192 bytes. Texts are GBK byte strings.
#pragma once

#include <cstddef>
#include <cstdint>

struct MdGameRecord {
    const char *title;
    const char *year;
    const char *publisher;
    const char *alt_title;
    uint32_t size;    // bytes
    uint32_t crc32;   // key
};

extern const MdGameRecord mdGameDatabase[];
extern const size_t mdGameDatabaseRows;

// The first row whose key matches (rows sharing a key resolve to the
// earliest), or nullptr.
const MdGameRecord *findMdGame(uint32_t key);
