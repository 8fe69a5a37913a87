// SPDX-License-Identifier: MIT
// The simulation reached through the Chorusing menu, on the headless device.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace chorvox {
namespace {

TEST(SimulationFromTheMenu, RunsUntilEscAndReturnsToTheMenuSilent) {
  for (const char* entry : {"S", "C", "O"}) {
    testing::ScratchDir dir;
    // Records 1 and 3 for A and B, a second of steps, coupling on, a second more, Esc.
    const std::string keys =
        std::string("C ") + entry + " N Enter N Down Down Enter wait:1 Space wait:1 s wait:0.1 Esc";
    const testing::ProgramRun run = testing::RunKeys(keys);
    ASSERT_TRUE(run.scriptEnded) << entry;  // back at the menu, waiting for a key
    const Platform& p = *run.platform;
    EXPECT_FALSE(p.gfx.IsOpen()) << entry;
    EXPECT_EQ(run.device->CurrentFrequency(), 0) << entry;
    const int wallX = entry[0] == 'C' ? 145 : 320;
    EXPECT_EQ(p.gfx.ScreenPixel(wallX, 150), 0) << entry;  // coupling on: no wall
    EXPECT_EQ(p.gfx.ScreenPixel(1, 1), 7) << entry;        // the key bar
  }
}

}  // namespace
}  // namespace chorvox
