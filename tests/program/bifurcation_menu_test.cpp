// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "screens/bifurcation_display.h"
#include "screens/diagram_cursor.h"
#include "screens/plot_kit.h"
#include "screens/prc_poincare_screen.h"
#include "support/bifurcation_fixture.h"
#include "support/program_run.h"

namespace chorvox::testing {
namespace {

// Bifurcation menu, Coupled Phases; A and B from the animal table (the first and the second
// animal), the range fields accepted with their defaults (200 steps).
const std::string kToPhaseSweep = "B P Enter N Down Enter Enter Enter Enter ";

bool StripsAre(const Surface& g, const std::string& status, bool cursorLegend) {
  Screen ref;
  OpenGraphics(ref.p());
  ref.g().SetFillStyle(1, 1);
  ref.g().FloodFill(1, 1, 15);
  if (cursorLegend) {
    ChangeDiagramLegend(ref.p());
  } else {
    QuitLegend(ref.p());
  }
  StatusLine(ref.p(), status, 0);
  return SameArea(g, ref.g(), 0, 0, 639, 20) && SameArea(g, ref.g(), 0, 460, 639, 479);
}

TEST(BifurcationProgram, EscDuringTheSweepReturnsToTheMenuWithoutTheCursor) {
  ScratchDir dir;
  const ProgramRun run = RunKeys(kToPhaseSweep + "wait:0.02 Esc");
  // The run returned by itself; the menu loop closed the graphics screen and waits again.
  ASSERT_TRUE(run.scriptEnded);
  const Surface& g = run.platform->gfx;
  EXPECT_FALSE(g.IsOpen());
  EXPECT_TRUE(StripsAre(g, "Please wait", false));
  // About 20 columns were drawn, the rest of the frame is empty.
  int drawn = 0;
  for (int x = 46; x < 274; ++x) {
    for (int y = 26; y < 154; ++y) drawn += g.ScreenPixel(30 + x, 50 + y) == 14;
  }
  EXPECT_GT(drawn, 0);
  for (int x = 45 + 40; x <= 274; ++x) {
    for (int y = 25; y <= 154; ++y) EXPECT_NE(g.ScreenPixel(30 + x, 50 + y), 14) << x << " " << y;
  }
  // Back in the Bifurcation menu: Esc and Q end the program normally.
  const ProgramRun quit = RunKeys(kToPhaseSweep + "wait:0.02 Esc Esc Q");
  EXPECT_FALSE(quit.scriptEnded);
  EXPECT_EQ(quit.exitCode, 0);
}

TEST(BifurcationProgram, FullSweepCursorEnterAndViewsThenBackToTheMenu) {
  ScratchDir dir;
  // The sweep is done long before the first cursor key; each cursor key waits until the
  // previous cursor column is drawn.
  const std::string cursor = "wait:5 Right wait:1 Right wait:1 Enter wait:1 C wait:1 C wait:1 Esc ";
  const ProgramRun run = RunKeys(kToPhaseSweep + cursor);
  ASSERT_TRUE(run.scriptEnded);
  const Surface& g = run.platform->gfx;
  EXPECT_FALSE(g.IsOpen());
  EXPECT_TRUE(StripsAre(g, "Select with cursor keys and <Enter>", true));
  // The mark at column 116 in both panels, the coupling map view framed in white, the
  // Poincaré area outside it blue again.
  int mark = 0;
  for (int y = 26; y < 154; ++y) {
    for (int panelY : {50, 250}) {
      const int c = g.ScreenPixel(30 + 45 + 116, panelY + y);
      mark += c == 13 || c == 5;
    }
  }
  EXPECT_GT(mark, 100);
  EXPECT_EQ(g.ScreenPixel(370, 100), 15);
  EXPECT_EQ(g.ScreenPixel(620, 350), 15);
  EXPECT_EQ(g.ScreenPixel(500, 40), 1);
  EXPECT_EQ(g.ScreenPixel(500, 445), 1);

  const ProgramRun quit = RunKeys(kToPhaseSweep + cursor + "Esc Q");
  EXPECT_FALSE(quit.scriptEnded);
  EXPECT_EQ(quit.exitCode, 0);
}

}  // namespace
}  // namespace chorvox::testing
