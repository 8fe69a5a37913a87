// SPDX-License-Identifier: MIT
// Tables that break the model's invariants (as a damaged caller might pass them) still draw
// nothing outside the plot's own panel.
#include <cmath>
#include <limits>

#include "screens/attraction_entropy.h"
#include "screens/coupling_map_plot.h"
#include "screens/prc_plots.h"
#include "screens/readouts.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

// Plots and read-outs get step counts, iteration counts and tables far outside the normal range,
// and the ink they leave outside their own rectangle must come to zero. Broken builds the damaged
// pair, which the test crosses with bad values of k. Clearing the screen between checks keeps one
// plot's ink from counting against the next.
class HostileInputTest : public ScreenTest {};

OscillatorPair Broken(int steps) {
  OscillatorPair pair = UnshiftedPair(200, 200);
  // The pair is indexed from 1. The cast loses nothing for the step counts used here, as 32767 is
  // the largest int16_t.
  for (int i = 1; i <= 2; ++i) {
    pair[i].cycleSteps = static_cast<int16_t>(steps);
    pair[i].response.fill(65535);
  }
  return pair;
}

TEST_F(HostileInputTest, PlotsStayInsideTheirPlaces) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EntropyTable wild{};
  // Cycles through NaN, +inf and -inf, so n = 0, 1, 2 give one of each.
  for (int n = 0; n <= 50; ++n) wild[n] = n % 3 == 0 ? nan : (n % 3 == 1 ? inf : -inf);
  LastReached high{};
  high.fill(65535);
  for (int steps : {-5, 0, 1, 2, 201, 32767}) {
    for (int16_t k : {int16_t{-3}, int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{32767}}) {
      SCOPED_TRACE(::testing::Message() << steps << " " << k);
      p_.gfx.ClearDevice();
      PlotCouplingMap(p_, Broken(steps), ScreenRect{0, 50, 300, 350});
      EXPECT_EQ(InkOutside(0, 50, 300, 350), 0);
      p_.gfx.ClearDevice();
      PlotAttraction(p_, Broken(steps), 1, k, high);
      EXPECT_EQ(InkOutside(300, 50, 470, 220), 0);
      p_.gfx.ClearDevice();
      PlotEntropy(p_, Broken(steps), 2, k, wild);
      EXPECT_EQ(InkOutside(470, 265, 639, 435), 0);
      p_.gfx.ClearDevice();
      ShowEquilibrium(p_, Broken(steps), 1, ScreenRect{300, 220, 639, 265}, k, wild);
      EXPECT_EQ(InkOutside(300, 220, 639, 265), 0);
      p_.gfx.ClearDevice();
      DrawPrcPlot(p_, Broken(steps)[1], 1, ScreenRect{80, 40, 280, 240});
      EXPECT_EQ(InkOutside(80, 40, 280, 240), 0);
      p_.gfx.ClearDevice();
      PoincareMap map{};
      map.fill(65535);
      DrawPoincarePlot(p_, map, 14, steps, ScreenRect{80, 240, 280, 440});
      // The stair takes panel-relative coordinates from PlotFrame and sets no viewport here, so it
      // must follow DrawPoincarePlot.
      DrawCobwebStair(p_, 65535, -65535, steps, PlotFrame(ScreenRect{80, 240, 280, 440}));
      EXPECT_EQ(InkOutside(80, 240, 280, 440), 0);
    }
  }
  // L = -1 would make the Poincaré scales divide by zero.
  p_.gfx.ClearDevice();
  // The scale divides by L + 1: -5 in the loop gives -4, and only -1 gives zero.
  DrawPoincarePlot(p_, PoincareMap{}, 14, -1, ScreenRect{80, 240, 280, 440});
  DrawCobwebStair(p_, 3, 5, -1, PlotFrame(ScreenRect{80, 240, 280, 440}));
  EXPECT_EQ(InkOutside(80, 240, 280, 440), 0);
}

}  // namespace
}  // namespace chorvox::testing
