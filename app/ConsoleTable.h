// The consoles the client supports. The selector buttons are built from
// consoleTable and a clicked button is matched back to its row by short name.
#pragma once

#include <cstdint>

#include "core/ConsoleType.h"

struct ConsoleEntry {
    int32_t index;
    int32_t type;
    char icon_path[17];
    char short_name[19];
};

constexpr int kConsoleCount = 2;
extern const ConsoleEntry consoleTable[kConsoleCount];
