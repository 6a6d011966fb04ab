// The ROM sizes a Master System dump may take, as the settings panel lists
// them, and the bank layout every Master System run pages through.
#pragma once

#include <cstdint>

#include "core/OptionTables.h"

extern const OptionRow smsRomSizes[];

// Each 16 KiB bank is paged in through the register at 0xFFFF and read
// through the window at 0x4000.
constexpr uint32_t kSmsBankSize = 16384;
constexpr uint32_t kSmsPagingRegister = 0xFFFF;
constexpr uint32_t kSmsBankWindow = 0x4000;
