#include "sms/SmsRomSizes.h"

// Not sorted by size: this is the order the list shows.
const OptionRow smsRomSizes[] = {
    {0, 262144, "256 Kbytes"},
    {1, 131072, "128 Kbytes"},
    {2, 1048576, "1024 Kbytes"},
    {3, 524288, "512 Kbytes"},
    {4, 32768, "32 Kbytes"},
    {5, 442368, "432 Kbytes"},
    {6, 65536, "64 Kbytes"},
    {7, 49152, "48 Kbytes"},
    {8, 819200, "800 Kbytes"},
    {9, 8192, "8 Kbytes"},
    {10, 16384, "16 Kbytes"},
    {-1, 0, "END"},
};
