// The console codes shared by the window, the command line and the workers.
#pragma once

using ConsoleType = int;
constexpr ConsoleType CONSOLE_MD = 19;    // Mega Drive / Genesis
constexpr ConsoleType CONSOLE_SMS = 18;   // Master System
