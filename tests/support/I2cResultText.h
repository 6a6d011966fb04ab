// Names an I2C master's result where a test's comparison of two fails.
#pragma once

#include <QtTest>

#include "core/I2cMaster.h"

inline char *toString(I2cMaster::Result result)
{
    static const char *const kNames[] = {"Done", "PortFailed", "NoAnswer", "Cancelled", "OutOfRange"};
    return qstrdup(kNames[int(result)]);
}
