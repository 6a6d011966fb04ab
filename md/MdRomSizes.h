// The ROM sizes a Mega Drive dump may take, as the settings panel lists them.
#pragma once

#include "core/OptionTables.h"

extern const OptionRow mdRomSizes[];
