// SPDX-License-Identifier: MIT
#include "screens/bifurcation_runs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"
#include "screens/diagram_cursor.h"
#include "screens/plot_kit.h"
#include "screens/prc_poincare_screen.h"
#include "support/bifurcation_fixture.h"

namespace chorvox::testing {
namespace {

constexpr int kX0 = 45, kY0 = 25, kY1 = 154, kMid = 90;

// The sweep of 0.5..1.5 with A's 400 ms in 50 steps: cMin 200, cMax 600, dC 8, 50 columns.
constexpr double kMin = 0.5, kMax = 1.5;
constexpr uint16_t kSteps = 50;
constexpr int kColumns = 50, kCMin = 200, kDC = 8;

int ColumnX(int j) {
  return kX0 + static_cast<int>(Nearest(j * (229.0 / kColumns)));
}

// The rows a column shows for one oscillator, computed directly: tables for B's cycle
// length, the iteration, and each equilibrium step's phase or cycle deviation.
std::set<int> ExpectedRows(const AnimalPair& animals, int j, uint8_t oscillator, bool phase) {
  OscillatorPair pair;
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  pair[2].animal.cycleLength = static_cast<uint16_t>(kCMin + kDC * j);
  BuildResponseTables(pair);
  LastReached lastReached{};
  EntropyTable entropy{};
  int16_t equilibrium = 0;
  IterateCouplingMap(pair, oscillator, lastReached, entropy, equilibrium);
  const int steps = pair[oscillator].cycleSteps;
  const double ys = static_cast<double>(kY1 - kY0) / steps;
  std::set<int> rows;
  for (int k = 0; k < steps; ++k) {
    if (lastReached[static_cast<size_t>(k)] < equilibrium) continue;
    const int y =
        phase ? kY1 - static_cast<int>(Nearest(k * ys))
              : kMid - static_cast<int>(Nearest(
                           CycleDeviationSteps(pair[oscillator], static_cast<uint16_t>(k)) * ys));
    if (y >= kY0 && y <= kY1) rows.insert(y);
  }
  return rows;
}

std::set<int> RowsOfColour(const Screen& s, int panel, int x, int colour) {
  std::set<int> rows;
  for (int y = kY0; y <= kY1; ++y) {
    if (s.At(panel, x, y) == colour) rows.insert(y);
  }
  return rows;
}

void RunKind(Screen& s, SweepKind kind, const AnimalPair& animals, double minFactor = kMin,
             double maxFactor = kMax, uint16_t steps = kSteps) {
  switch (kind) {
    case SweepKind::kPhase:
      RunPhaseBifurcation(s.p(), animals, minFactor, maxFactor, steps);
      break;
    case SweepKind::kCycle:
      RunCycleBifurcation(s.p(), animals, minFactor, maxFactor, steps);
      break;
    case SweepKind::kOscillatorA:
      RunOscillatorBifurcation(s.p(), animals, minFactor, maxFactor, steps, 1);
      break;
    case SweepKind::kOscillatorB:
      RunOscillatorBifurcation(s.p(), animals, minFactor, maxFactor, steps, 2);
      break;
  }
}

// Runs to the cursor's first key wait (the script is empty) and returns there.
void RunToCursor(Screen& s, SweepKind kind, const AnimalPair& animals) {
  try {
    RunKind(s, kind, animals);
    FAIL() << "the run returned without waiting at the cursor";
  } catch (const ScriptEnded&) {
  }
}

TEST(BifurcationRuns, EveryColumnShowsTheEquilibriumOfItsCycleLength) {
  struct Panel {
    int panel;
    uint8_t oscillator;
    bool phase;
  };
  struct Case {
    SweepKind kind;
    Panel top, bottom;
  };
  const Case cases[] = {
      {SweepKind::kPhase, {1, 1, true}, {2, 2, true}},
      {SweepKind::kCycle, {1, 1, false}, {2, 2, false}},
      {SweepKind::kOscillatorA, {1, 1, true}, {2, 1, false}},
      {SweepKind::kOscillatorB, {1, 2, true}, {2, 2, false}},
  };
  const AnimalPair animals = TestAnimals();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Screen s;
    RunToCursor(s, c.kind, animals);
    int points = 0;
    for (const Panel& panel : {c.top, c.bottom}) {
      const int colour = panel.oscillator == 1 ? 14 : 11;
      for (int j = 0; j <= kColumns; ++j) {
        const std::set<int> expected = ExpectedRows(animals, j, panel.oscillator, panel.phase);
        EXPECT_EQ(RowsOfColour(s, panel.panel, ColumnX(j), colour), expected)
            << "panel " << panel.panel << " column " << j;
        points += static_cast<int>(expected.size());
      }
      // Between two columns nothing is drawn.
      EXPECT_TRUE(RowsOfColour(s, panel.panel, ColumnX(7) + 2, colour).empty());
    }
    EXPECT_GT(points, 2 * (kColumns + 1));
    // The cursor waits at its start column.
    const int top = s.At(1, kX0 + 114, kY0 + 1);
    EXPECT_TRUE(top == 12 || top == 14 || top == 11) << top;
  }
}

// Legend and status strip as the screen shows them before the cursor starts.
Screen PleaseWaitStrips() {
  Screen ref;
  OpenGraphics(ref.p());
  ref.g().SetFillStyle(1, 1);
  ref.g().FloodFill(1, 1, 15);
  QuitLegend(ref.p());
  StatusLine(ref.p(), "Please wait", 0);
  return ref;
}

TEST(BifurcationRuns, EscDuringTheSweepReturnsWithoutTheCursor) {
  const AnimalPair animals = TestAnimals();
  for (SweepKind kind : {SweepKind::kPhase, SweepKind::kOscillatorB}) {
    // Each column polls the keyboard once, one virtual millisecond: the Esc that becomes
    // ready at 10 ms is read after column 9.
    Screen s("wait:0.01 Esc");
    RunKind(s, kind, animals);  // returns by itself, no key wait
    EXPECT_TRUE(s.device->ScriptUsedUp());
    const Screen ref = PleaseWaitStrips();
    EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 0, 639, 20));
    EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 460, 639, 479));
    const int colour = kind == SweepKind::kPhase ? 14 : 11;
    EXPECT_FALSE(RowsOfColour(s, 1, ColumnX(9), colour).empty());
    for (int j = 10; j <= kColumns; ++j) {
      EXPECT_TRUE(RowsOfColour(s, 1, ColumnX(j), colour).empty()) << j;
    }
    // No cursor anywhere.
    for (int x = kX0 + 1; x < kX0 + 229; ++x) EXPECT_NE(s.At(1, x, kY0 + 1), 12) << x;
  }
}

TEST(BifurcationRuns, OtherKeysDuringTheSweepAreDropped) {
  const AnimalPair animals = TestAnimals();
  // 'x', Left (two codes, read one per column) and Enter all arrive during the sweep.
  Screen s("wait:0.005 x wait:0.005 Left wait:0.005 Enter");
  RunToCursor(s, SweepKind::kPhase, animals);
  Screen plain;
  RunToCursor(plain, SweepKind::kPhase, animals);
  EXPECT_TRUE(s.device->ScriptUsedUp());
  EXPECT_TRUE(SameArea(s.g(), plain.g(), 0, 0, 639, 479));
}

TEST(BifurcationRuns, FullRunWithCursorEnterAndViews) {
  const AnimalPair animals = TestAnimals();
  Screen s("wait:1 Right wait:1 Right wait:1 Enter wait:1 C wait:1 C wait:1 Esc");
  RunPhaseBifurcation(s.p(), animals, kMin, kMax, kSteps);
  EXPECT_TRUE(s.device->ScriptUsedUp());
  // Mark at column 116, coupling map view shown again after two Cs, Poincaré area blue.
  const int x = kX0 + 116;
  int mark = 0;
  for (int y = kY0 + 1; y < kY1; ++y) mark += s.At(1, x, y) == 13 || s.At(1, x, y) == 5;
  EXPECT_GT(mark, 50);
  EXPECT_EQ(s.g().ScreenPixel(370, 100), 15);
  EXPECT_EQ(s.g().ScreenPixel(500, 40), 1);
  EXPECT_EQ(s.g().ScreenPixel(500, 440), 1);
  Screen ref;
  OpenGraphics(ref.p());
  ChangeDiagramLegend(ref.p());
  StatusLine(ref.p(), "Select with cursor keys and <Enter>", 0);
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 0, 639, 20));
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 460, 639, 479));
}

TEST(RenderBifurcationScreen, ShowsWhatTheWindowShows) {
  const AnimalPair animals = TestAnimals();
  for (SweepKind kind :
       {SweepKind::kPhase, SweepKind::kCycle, SweepKind::kOscillatorA, SweepKind::kOscillatorB}) {
    Screen window;
    RunToCursor(window, kind, animals);
    BifurcationRenderOptions options;
    options.kind = kind;
    options.minFactor = kMin;
    options.maxFactor = kMax;
    options.steps = kSteps;
    Screen render;
    RenderBifurcationScreen(render.p(), animals, options);
    EXPECT_TRUE(SameArea(window.g(), render.g(), 0, 0, 639, 479));
    EXPECT_TRUE(render.g().IsOpen());
  }
  // Cursor moved, marked, Poincaré view: as the keys Left x4, Enter, C would leave it.
  Screen window("wait:1 Left wait:1 Left wait:1 Left wait:1 Left wait:1 Enter wait:1 C");
  try {
    RunCycleBifurcation(window.p(), animals, kMin, kMax, kSteps);
  } catch (const ScriptEnded&) {
  }
  BifurcationRenderOptions options;
  options.kind = SweepKind::kCycle;
  options.minFactor = kMin;
  options.maxFactor = kMax;
  options.steps = kSteps;
  options.cursor = 110;
  options.select = true;
  options.view = SelectionView::kPoincare;
  Screen render;
  RenderBifurcationScreen(render.p(), animals, options);
  EXPECT_TRUE(SameArea(window.g(), render.g(), 0, 0, 639, 479));
  EXPECT_EQ(render.g().ScreenPixel(400, 30), 15);
  EXPECT_EQ(render.g().ScreenPixel(380, 200), 1);
  // Unselected cursor at the right edge column.
  options.select = false;
  options.cursor = 229;
  Screen edge;
  RenderBifurcationScreen(edge.p(), animals, options);
  int cursor = 0;
  for (int y = kY0 + 1; y < kY1; ++y) cursor += edge.At(1, kX0 + 228, y) == 12;
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(edge.g().ScreenPixel(500, 200), 1);
}

}  // namespace
}  // namespace chorvox::testing
