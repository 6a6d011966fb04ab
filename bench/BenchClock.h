// One clock for every benchmark: monotonic, so two processes of the same
// machine can compare their readings (a runner's spawn time with a child's
// "window shown" time).
#pragma once

#include <ctime>

inline double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
