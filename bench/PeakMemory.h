// Peak resident memory of this process so far (VmHWM), in KiB; 0 if unknown.
#pragma once

#include <fstream>
#include <string>

inline long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}
