#include "sms/SmsGameDatabase.h"

const SmsGameRecord smsGameDatabase[] = {
// The rows are data, one a line, in table order: a full table drops in here.
#include "sms/sms_games.inc"
};

const size_t smsGameDatabaseRows = sizeof(smsGameDatabase) / sizeof(smsGameDatabase[0]);

const SmsGameRecord *findSmsGame(uint32_t key)
{
    for (size_t row = 0; row < smsGameDatabaseRows; ++row) {
        if (smsGameDatabase[row].crc32 == key)
            return &smsGameDatabase[row];
    }
    return nullptr;
}

const SmsGameRecord *findSmsGameByWholeImage(uint32_t size, uint32_t fullCrc32)
{
    for (size_t row = 0; row < smsGameDatabaseRows; ++row) {
        if (smsGameDatabase[row].size == size && smsGameDatabase[row].full_crc32 == fullCrc32)
            return &smsGameDatabase[row];
    }
    return nullptr;
}
