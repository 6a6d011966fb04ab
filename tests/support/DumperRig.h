// The window's tests: the real Dump tab driving the emulated dumper.
#pragma once

#include <QtTest>

#include "DumpChecks.h"
#include "EmulatedDumper.h"
#include "LogLines.h"
#include "PageDriver.h"
#include "device/DeviceLink.h"
#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

// The emulated dumper, started by the window's tests as by every other.
using DumperRig = EmulatedDumper;

// The lines an information run ends with when it cannot identify the cartridge.
inline QStringList missLines()
{
    return {"Can not auto detect cartridge information", "Please set ROM SIZE by yourself to dump the ROM", "", ""};
}

// No real drive takes part: only the emulated one, given as with --drive.
inline void useOnlyTheGivenDrive()
{
    CurrentDevice.driveLetter.clear();
    setDriveQueries({[] { return std::vector<std::string>{}; }, {}, {}});
}
