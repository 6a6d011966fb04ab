/*
 * Defines the console rows; ":/images/sms.png" with its terminator exactly fills icon_path's 17
 * bytes.
 */
#include "app/ConsoleTable.h"

const ConsoleEntry consoleTable[kConsoleCount] = {
    {0, CONSOLE_MD, ":/images/md.png", "MD"},
    {1, CONSOLE_SMS, ":/images/sms.png", "SMS"},
};
