// SPDX-License-Identifier: MIT
// One fixed key script through the whole program reaches every screen, as the screen probe
// of the key fuzzer tells them apart.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/screen_probe.h"

namespace chorvox::testing {
namespace {

using probe::Screen;

// Chorusing: A from the table, B periodic; every analysis and the help viewer. Bifurcation:
// A and B from the table, the range accepted, every diagram, the cursor with both views.
// The waits keep keys away from the polls of the simulation and the sweeps.
constexpr const char* kEveryScreen =
    "C P N Enter P Enter wait:0.1 Esc "
    "R wait:0.1 Esc S wait:1 Esc C wait:1 Esc O wait:1 Esc F1 Esc Esc "
    "B P Enter N Down Enter Enter Enter Enter "
    "wait:2 Enter wait:0.5 c wait:0.5 Esc "
    "C wait:2 Esc A wait:2 Esc B wait:2 Esc Esc Q";

TEST(Screens, OneScriptReachesEveryScreen) {
  ScratchDir dir;
  probe::ProbingDevice device(ParseKeyScript(kEveryScreen));
  device.SetRecordSounds(false);
  device.KeepTrail(true);
  Platform p(device);
  EXPECT_EQ(RunProgram(p), 0);
  for (int s = 1; s < probe::kScreenCount; ++s) {
    EXPECT_TRUE(device.WasReached(static_cast<Screen>(s)))
        << probe::ScreenName(static_cast<Screen>(s));
  }
  EXPECT_TRUE(device.ScriptUsedUp());
  if (HasFailure()) ADD_FAILURE() << device.Trail();
}

}  // namespace
}  // namespace chorvox::testing
