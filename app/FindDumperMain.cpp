// Tells whether a dumper is attached: prints its drive and exits 0, or exits
// 1. The start script uses it to decide whether the demo dumper is needed.
#include <cstdio>

#include "device/DeviceLink.h"

int main()
{
    if (!findDevice(std::string()))
        return 1;
    std::printf("%s\n", CurrentDevice.driveLetter.c_str());
    return 0;
}
