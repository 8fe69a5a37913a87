// SPDX-License-Identifier: MIT
// The call recorder after a long stretch without calls (both animals off): the next call
// wraps the count into the recorder, however many full recorders have passed.
#include <gtest/gtest.h>

#include "platform/headless_device.h"
#include "screens/simulation_screen.h"

namespace chorvox::testing {
namespace {

TEST(RecorderWrap, CountPastSeveralRecordersComesBackIntoTheRecorder) {
  HeadlessDevice device;
  Platform p(device);
  SimLayout layout = MakeSimLayout(SimulationMode::kSimulation);  // 15600 steps a recorder
  SimAnimals animals;
  BuildSimulationScreen(p, layout, animals);
  layout.recorderSteps = 2 * 15600 + 30;
  RecordCall(p, 14, layout, 1);
  EXPECT_EQ(layout.recorderSteps, 30);
  // Tick of A at column 3 of row 0: x = 50 + 3 + 10, from track 17 - 5 to 17 + 5.
  for (int y = 280 + 12; y <= 280 + 22; ++y) EXPECT_EQ(p.gfx.ScreenPixel(63, y), 14) << y;
  layout.recorderSteps = 5 * 15600;
  RecordCouplingSwitch(p, layout, true);
  EXPECT_EQ(layout.recorderSteps, 0);
}

}  // namespace
}  // namespace chorvox::testing
