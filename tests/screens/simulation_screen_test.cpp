// SPDX-License-Identifier: MIT
// The simulation screen: key bar, animals, call indicator, coupling wall and call recorder.
#include "screens/simulation_screen.h"

#include <gtest/gtest.h>

#include "platform/headless_device.h"
#include "screens/chorus_simulation.h"
#include "screens/plot_kit.h"
#include "support/sim_fixtures.h"

namespace chorvox {
namespace {

using testing::FreeRunning;
using testing::MakeOscillator;
using testing::MakePairOf;

OscillatorPair FreePair() {
  return MakePairOf(MakeOscillator(200, 2000, FreeRunning(200)),
                    MakeOscillator(150, 1500, FreeRunning(150)));
}

struct Screen {
  HeadlessDevice device;
  Platform p{device};
  SimLayout layout;
  SimAnimals animals;
  explicit Screen(int mode = 1) : layout(MakeSimLayout(static_cast<SimulationMode>(mode))) {
    InitSimAnimals(FreePair(), animals, layout);
    BuildSimulationScreen(p, layout, animals);
  }
  int At(int x, int y) const { return p.gfx.ScreenPixel(x, y); }
  // Screen position of a point given relative to the animal panel.
  int Animal(int x, int y) const {
    return At(layout.animalPanel.x1 + x, layout.animalPanel.y1 + y);
  }
  int Recorder(int x, int y) const {
    return At(layout.recorderPanel.x1 + x, layout.recorderPanel.y1 + y);
  }
};

TEST(SimulationScreen, RegionsAfterBuilding) {
  for (int mode = 1; mode <= 3; ++mode) {
    Screen s(mode);
    const SimRect a = s.layout.animalPanel;
    const SimRect r = s.layout.recorderPanel;
    EXPECT_EQ(s.At(1, 1), 7) << mode;  // key bar
    EXPECT_EQ(s.At(639, 19), 7) << mode;
    EXPECT_EQ(s.At(639, 20), 4) << mode;  // red line under it
    EXPECT_EQ(s.At(0, 21), 1) << mode;    // blue everywhere else
    EXPECT_EQ(s.At(639, 459), 1) << mode;
    EXPECT_EQ(s.At(a.x1, a.y1), 15) << mode;  // white frame, black window
    EXPECT_EQ(s.At(a.x2, a.y2), 15) << mode;
    EXPECT_EQ(s.At(a.x1 + 1, a.y2 - 1), 0) << mode;
    EXPECT_EQ(s.At(r.x1 + 1, r.y1 + 1), 15) << mode;  // thick recorder frame
    EXPECT_EQ(s.At(r.x1 + 3, r.y1 + 3), 0) << mode;
    // Both bodies are black inside before the first step; the outline is the animal's colour.
    for (int i = 0; i < 2; ++i) {
      const int x = s.layout.animalX[static_cast<size_t>(i)];
      const int y = s.layout.animalY[static_cast<size_t>(i)];
      EXPECT_EQ(s.Animal(x, y), 0) << mode;
      EXPECT_EQ(s.Animal(x, y - 10), i == 0 ? 14 : 11) << mode;
    }
  }
}

TEST(SimulationScreen, RecorderRowLinesAndWall) {
  Screen s(1);
  const SimRect r = s.layout.recorderPanel;
  EXPECT_EQ(s.At(r.x1 + 100, r.y1 + 50), 15);
  EXPECT_EQ(s.At(r.x1 + 100, r.y1 + 100), 15);
  EXPECT_EQ(s.At(r.x1 + 100, r.y1 + 51), 0);
  // The wall: 11-pixel strip from x 315, a grey bar 8 wide two pixels inside the window.
  EXPECT_EQ(s.At(315, 150), 0);
  EXPECT_EQ(s.At(316, 150), 7);
  EXPECT_EQ(s.At(323, 150), 7);
  EXPECT_EQ(s.At(320, 52), 7);
  EXPECT_EQ(s.At(320, 248), 7);
  EXPECT_EQ(s.At(320, 51), 0);
  EXPECT_EQ(s.At(320, 249), 0);
  EXPECT_EQ(s.At(324, 150), 0);
  DrawCouplingWall(s.p, s.layout, true);
  for (int y = 51; y <= 249; ++y)
    for (int x = 315; x <= 325; ++x) ASSERT_EQ(s.At(x, y), 0) << x << "," << y;
  DrawCouplingWall(s.p, s.layout, false);
  EXPECT_EQ(s.At(320, 150), 7);
  EXPECT_EQ(s.At(316, 52), 7);
}

TEST(SimulationScreen, WallOfModeTwoStandsAt140) {
  Screen s(2);
  EXPECT_EQ(s.At(140, 150), 0);
  EXPECT_EQ(s.At(141, 150), 7);
  EXPECT_EQ(s.At(148, 150), 7);
  EXPECT_EQ(s.At(149, 150), 0);
}

TEST(DrawAnimal, FigureFacingRightAndItsMirror) {
  // Points every primitive passes through, as offsets from the body centre (facing right).
  struct Offset {
    int dx, dy;
  };
  const Offset on[] = {{10, 0},    {-10, 0},   {20, 0},   {10, 0},  // body, head's far side
                       {-45, 0},   {-10, -30},                      // rear arc, upper arc
                       {15, 6},    {13, 20},   {5, 6},    {5, 20}, {0, 4},
                       {-35, -20}, {-60, 20},  {-65, 20}, {-6, 3}};
  const Offset off[] = {{-5, 0}, {3, 0}, {-3, -3}};  // rear arc open towards the body
  for (const bool left : {false, true}) {
    HeadlessDevice device;
    Platform p(device);
    OpenGraphics(p);
    const int x = 200, y = 200, m = left ? -1 : 1;
    DrawAnimal(p, x, y, 14, left);
    for (const Offset& o : on)
      EXPECT_EQ(p.gfx.ScreenPixel(x + m * o.dx, y + o.dy), 14)
          << left << " " << o.dx << "," << o.dy;
    for (const Offset& o : off)
      EXPECT_EQ(p.gfx.ScreenPixel(x + m * o.dx, y + o.dy), 0) << left << " " << o.dx << "," << o.dy;
  }
}

TEST(CallIndicator, FillsTheBodyAndLeavesTheLegLinesInside) {
  Screen s(1);
  const int x = s.layout.animalX[0], y = s.layout.animalY[0];
  ShowCallIndicator(s.p, s.animals[1], s.layout, true);
  EXPECT_EQ(s.Animal(x, y), 12);
  EXPECT_EQ(s.Animal(x + 3, y - 6), 12);
  EXPECT_EQ(s.Animal(x, y + 4), 14);   // front leg 2 starts inside the body
  EXPECT_EQ(s.Animal(x + 20, y), 14);  // the head's outline is not filled over
  EXPECT_EQ(s.Animal(x + 15, y), 0);   // nor its inside
  ShowCallIndicator(s.p, s.animals[1], s.layout, false);
  EXPECT_EQ(s.Animal(x, y), 8);
  EXPECT_EQ(s.Animal(s.layout.animalX[1], y), 0);  // B untouched
}

TEST(CallRecorder, TicksAtTheRecorderPosition) {
  struct Case {
    int32_t steps;
    int which;
    int row, column;
    int32_t stepsAfter;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0},           {5200, 1, 1, 0, 5200},
      {11, 2, 0, 1, 11},         {14, 1, 0, 1, 14},
      {16, 1, 0, 2, 16},         {15600, 1, 0, 0, 0},
      {15612, 2, 0, 1, 12},      {15594, 2, 2, 519, 15594},
      {15597, 1, 2, 519, 15597},  // rounds to the cell past the end: kept in the last column
  };
  for (const Case& c : cases) {
    Screen s(1);
    s.layout.recorderSteps = c.steps;
    RecordCall(s.p, c.which == 1 ? 14 : 11, s.layout, c.which);
    EXPECT_EQ(s.layout.recorderSteps, c.stepsAfter) << c.steps;
    const int track = c.which == 1 ? 17 : 33;
    const int x = c.column + 10, y = track + 50 * c.row;
    for (int dy = -5; dy <= 5; ++dy) {
      EXPECT_EQ(s.Recorder(x, y + dy), c.which == 1 ? 14 : 11) << c.steps << " dy " << dy;
    }
    EXPECT_EQ(s.Recorder(x, y - 6), 0) << c.steps;
    EXPECT_EQ(s.Recorder(x, y + 6), 0) << c.steps;
    EXPECT_EQ(s.Recorder(x + 1, y), 0) << c.steps;
  }
}

TEST(CallRecorder, FullRecorderIsClearedBeforeTheNextMark) {
  Screen s(1);
  s.layout.recorderSteps = 100;
  RecordCall(s.p, 14, s.layout, 1);
  EXPECT_EQ(s.Recorder(20, 17), 14);
  s.layout.recorderSteps = 15600 + 30;
  RecordCouplingSwitch(s.p, s.layout, true);
  EXPECT_EQ(s.layout.recorderSteps, 30);
  EXPECT_EQ(s.Recorder(20, 17), 0);  // the old mark is gone
  EXPECT_EQ(s.Recorder(13, 3), 13);  // coupling line across row 0, 3 short of both edges
  EXPECT_EQ(s.Recorder(13, 47), 13);
  EXPECT_EQ(s.Recorder(13, 2), 0);
  EXPECT_EQ(s.Recorder(13, 48), 0);
  s.layout.recorderSteps = 10400 + 50;  // row 2 (mode 1: 520 columns a row)
  RecordCouplingSwitch(s.p, s.layout, false);
  EXPECT_EQ(s.Recorder(15, 103), 7);
  EXPECT_EQ(s.Recorder(15, 146), 7);
}

TEST(CallRecorder, CapacityOfModesTwoAndThree) {
  struct Case {
    int mode;
    int32_t steps;
    int32_t after;
    int row, column;
  };
  const Case cases[] = {{2, 11600, 0, 0, 0},
                        {2, 11599, 11599, 1, 579},
                        {2, 5800, 5800, 1, 0},
                        {3, 10400, 0, 0, 0},
                        {3, 5200, 5200, 1, 0}};
  for (const Case& c : cases) {
    Screen s(c.mode);
    s.layout.recorderSteps = c.steps;
    RecordCall(s.p, 11, s.layout, 2);
    EXPECT_EQ(s.layout.recorderSteps, c.after);
    EXPECT_EQ(s.Recorder(c.column + 10, 27 + 40 * c.row), 11) << c.mode << " " << c.steps;
    EXPECT_EQ(s.Recorder(c.column + 10, 27 + 40 * c.row - 6), 0) << c.mode << " " << c.steps;
  }
}

TEST(SimulationRender, FirstStepLightsBothBodiesAndTicksBothTracks) {
  HeadlessDevice device;
  Platform p(device);
  SimulationRenderOptions options;
  options.simSteps = 1;
  RenderSimulationScreen(p, FreePair(), options);
  EXPECT_EQ(p.gfx.ScreenPixel(150 + 113, 150), 12);
  EXPECT_EQ(p.gfx.ScreenPixel(150 + 227, 150), 12);
  for (int dy = -5; dy <= 5; ++dy) {
    EXPECT_EQ(p.gfx.ScreenPixel(60, 280 + 17 + dy), 14);
    EXPECT_EQ(p.gfx.ScreenPixel(60, 280 + 33 + dy), 11);
  }
}

// The status strip as StatusLine draws it on its own.
std::vector<uint8_t> StatusStrip(const Surface& g) {
  std::vector<uint8_t> out;
  for (int y = 460; y < 480; ++y)
    for (int x = 0; x < 640; ++x) out.push_back(g.RawPixel(x, y));
  return out;
}
std::vector<uint8_t> ExpectedStatus(const char* text, int colour) {
  HeadlessDevice device;
  Platform p(device);
  OpenGraphics(p);
  StatusLine(p, text, colour);
  return StatusStrip(p.gfx);
}

TEST(SimulationRender, CouplingSwitchesDrawAsTheSpaceKey) {
  HeadlessDevice device;
  Platform p(device);
  SimulationRenderOptions options;
  options.simSteps = 300;
  options.couplingOnAt = {100};
  RenderSimulationScreen(p, FreePair(), options);
  EXPECT_EQ(p.gfx.ScreenPixel(320, 150), 0);           // wall gone
  EXPECT_EQ(p.gfx.ScreenPixel(50 + 20, 280 + 3), 13);  // p = 10: column 10
  EXPECT_EQ(StatusStrip(p.gfx), ExpectedStatus("Coupling on", 0));

  options.couplingOffAt = {200};
  RenderSimulationScreen(p, FreePair(), options);
  EXPECT_EQ(p.gfx.ScreenPixel(320, 150), 7);
  EXPECT_EQ(p.gfx.ScreenPixel(50 + 30, 280 + 3), 7);
  EXPECT_EQ(StatusStrip(p.gfx), ExpectedStatus("Coupling off", 0));
}

TEST(SimulationRender, BadSwitchStepsAreRefused) {
  HeadlessDevice device;
  Platform p(device);
  SimulationRenderOptions options;
  options.simSteps = 10;
  options.couplingOnAt = {11};
  EXPECT_ANY_THROW(RenderSimulationScreen(p, FreePair(), options));
  options.couplingOnAt = {4};
  options.couplingOffAt = {4};
  EXPECT_ANY_THROW(RenderSimulationScreen(p, FreePair(), options));
}

TEST(PauseSimulation, StatusBlinksUntilPThenShowsTheCouplingState) {
  HeadlessDevice device;
  Platform p(device);
  OpenGraphics(p);
  EXPECT_THROW(PauseSimulation(p, true), ScriptEnded);
  EXPECT_EQ(StatusStrip(p.gfx), ExpectedStatus("PAUSE - press <P> to continue", 128));
  int blinking = 0;
  for (const uint8_t v : StatusStrip(p.gfx)) blinking += (v & Surface::kBlinkBit) != 0;
  EXPECT_GT(blinking, 50);
  device.AddKeys("Up x Esc");
  PauseSimulation(p, true);
  EXPECT_EQ(StatusStrip(p.gfx), ExpectedStatus("Coupling on", 0));
  EXPECT_TRUE(device.ScriptUsedUp());
}

TEST(RunChorusSimulation, AnimalKeysGreyTheFigureAndCallAgainWhenOn) {
  const OscillatorPair pair = FreePair();
  const int ax = 150 + 113, y = 150;
  {
    HeadlessDevice device(ParseKeyScript("wait:0.05 1 Esc"));  // A off while light red
    Platform p(device);
    RunChorusSimulation(p, pair, SimulationMode::kSimulation);
    EXPECT_EQ(p.gfx.ScreenPixel(ax, y), 8);
    EXPECT_EQ(p.gfx.ScreenPixel(ax + 13, y + 20), 7);  // figure grey
    EXPECT_EQ(p.gfx.ScreenPixel(ax, y - 10), 7);
    EXPECT_EQ(device.CurrentFrequency(), 0);
  }
  {
    // Off during its grey phase, on again: it calls (light red) in the next step.
    HeadlessDevice device(ParseKeyScript("wait:0.5 1 wait:0.5 1 wait:0.05 Esc"));
    Platform p(device);
    RunChorusSimulation(p, pair, SimulationMode::kSimulation);
    EXPECT_EQ(p.gfx.ScreenPixel(ax, y), 12);
    EXPECT_EQ(p.gfx.ScreenPixel(ax + 13, y + 20), 14);
    EXPECT_EQ(p.gfx.ScreenPixel(150 + 227, y), 8);  // B's call is over and shown grey
  }
}

TEST(RunChorusSimulation, RestoreEmptiesTheRecorderAndSpaceSwitchesTheWall) {
  const OscillatorPair pair = FreePair();
  // Steps of 10 ms: B calls again at step 150 (column 15), A at step 200 (column 20).
  HeadlessDevice device(ParseKeyScript("wait:2.5 R Space wait:0.1 Esc"));
  Platform p(device);
  RunChorusSimulation(p, pair, SimulationMode::kSimulation);
  EXPECT_EQ(p.gfx.ScreenPixel(60 + 20, 297), 0);  // the ticks are gone
  EXPECT_EQ(p.gfx.ScreenPixel(60 + 15, 313), 0);
  EXPECT_EQ(p.gfx.ScreenPixel(60, 283), 13);  // coupling line right after the restore
  EXPECT_EQ(p.gfx.ScreenPixel(320, 150), 0);
  EXPECT_EQ(StatusStrip(p.gfx), ExpectedStatus("Coupling on", 0));
}

}  // namespace
}  // namespace chorvox
