// Commands sent to the emulated dumper's model as CMD.CMD writes, as on the
// drive, for the tests that drive the model directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "emulator/DumperModel.h"
#include "tests/emulator/SectorBuilder.h"

// The Master System's 16 KiB bank, the unit of its paging.
constexpr uint32_t kBank = 0x4000;

inline void sendCommand(emu::DumperModel &model, const Sector &sector)
{
    const uint64_t handle = model.openCommandFile(true);
    ASSERT_EQ(model.writeCommandFile(handle, 0, sector.data(), sector.size()), 512);
    model.releaseCommandFile(handle);
}
