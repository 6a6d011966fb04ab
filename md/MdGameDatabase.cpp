#include "md/MdGameDatabase.h"

const MdGameRecord mdGameDatabase[] = {
// The rows are data, one a line, in table order: a full table drops in here.
#include "md/md_games.inc"
};

const size_t mdGameDatabaseRows = sizeof(mdGameDatabase) / sizeof(mdGameDatabase[0]);

const MdGameRecord *findMdGame(uint32_t key)
{
    for (size_t row = 0; row < mdGameDatabaseRows; ++row) {
        if (mdGameDatabase[row].crc32 == key)
            return &mdGameDatabase[row];
    }
    return nullptr;
}
