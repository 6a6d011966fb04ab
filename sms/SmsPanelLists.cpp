/*
 * Lists the save RAM sizes in bytes, closed by index -1.
 */
#include "sms/SmsPanelLists.h"

const OptionRow smsRamSizes[] = {
    {0, 8192, "8 K"},
    {1, 16384, "16 K"},
    {2, 32768, "32 K"},
    {-1, 0, "END"},
};
