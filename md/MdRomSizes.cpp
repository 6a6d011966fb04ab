/*
 * Lists the ROM sizes on offer in bytes, rising from 128 KiB to 5 MiB; the largest also caps the
 * size a header may state.
 */
#include "md/MdRomSizes.h"

const OptionRow mdRomSizes[] = {
    {0, 131072, "128 Kbytes"},
    {1, 262144, "256 Kbytes"},
    {2, 393216, "384 Kbytes"},
    {3, 524288, "512 Kbytes"},
    {4, 655360, "640 Kbytes"},
    {5, 786432, "768 Kbytes"},
    {6, 1048576, "1024 Kbytes"},
    {7, 1310720, "1280 Kbytes"},
    {8, 1572864, "1536 Kbytes"},
    {9, 2097152, "2048 Kbytes"},
    {10, 2621440, "2560 Kbytes"},
    {11, 3145728, "3072 Kbytes"},
    {12, 4194304, "4096 Kbytes"},
    {13, 5242880, "5120 Kbytes"},
    {-1, 0, "END"},
};
