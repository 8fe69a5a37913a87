// SPDX-License-Identifier: MIT
// The live panels: the trajectory on the coupling map (mode 2) and the stimulus markers on the
// response curves and return maps (mode 3).
#include "screens/live_panels.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/headless_device.h"
#include "screens/chorus_simulation.h"
#include "screens/plot_kit.h"
#include "support/sim_fixtures.h"

namespace chorvox {
namespace {

using testing::Constant;
using testing::MakeOscillator;
using testing::MakePairOf;

// A: response 100 + s/2 (its next call comes later the later it hears B); B: constant 90.
OscillatorPair SlopePair() {
  return MakePairOf(
      MakeOscillator(200, 2000, [](int s) { return static_cast<uint16_t>(100 + s / 2); }),
      MakeOscillator(200, 2000, Constant(90)));
}

// A answers 120 steps after B's call, B 80 after A's: the pair locks 1:1 at once.
OscillatorPair LockedPair() {
  return MakePairOf(MakeOscillator(200, 2000, Constant(120)),
                    MakeOscillator(200, 2000, Constant(80)));
}

struct Panel {
  HeadlessDevice device;
  Platform p{device};
  SimAnimals animals;
  LiveTrace trace;
  explicit Panel(const OscillatorPair& pair) {
    OpenGraphics(p);
    InitSimAnimals(pair, animals, MakeSimLayout(SimulationMode::kCouplingMap));
  }
  void Stimulus(int mode, int who, int phase) {
    OnStimulus(p, trace, static_cast<SimulationMode>(mode), animals,
               StimulusEvent{static_cast<uint8_t>(who), static_cast<uint16_t>(phase)});
  }
  // Pixel of the mode-2 panel, relative to it.
  int Pcm(int x, int y) const { return p.gfx.ScreenPixel(280 + x, 30 + y); }
  std::map<int, int> ColoursIn(int x1, int y1, int x2, int y2) const {
    std::map<int, int> count;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        const int c = p.gfx.ScreenPixel(x, y);
        if (c != 0) ++count[c];
      }
    return count;
  }
};

TEST(LivePcmPanel, FirstStimulusAfterAResetIsAMagentaStemOnly) {
  {
    // A at phase 40: from (X(40), bottom) = (99, 275) up to A's curve at Y(120) = 143.
    Panel s(SlopePair());
    s.Stimulus(2, 1, 40);
    EXPECT_EQ(s.ColoursIn(280, 30, 610, 360), (std::map<int, int>{{13, 133}}));
    EXPECT_EQ(s.Pcm(99, 275), 13);
    EXPECT_EQ(s.Pcm(99, 143), 13);
  }
  {
    // B at phase 40: from its curve at X(90) = 154 to its axis at the left, at Y(40) = 231.
    Panel s(SlopePair());
    s.Stimulus(2, 2, 40);
    EXPECT_EQ(s.ColoursIn(280, 30, 610, 360), (std::map<int, int>{{13, 100}}));
    EXPECT_EQ(s.Pcm(55, 231), 13);
    EXPECT_EQ(s.Pcm(154, 231), 13);
  }
}

TEST(LivePcmPanel, ConnectionBeyondTheStemOnlyWhenRecolouredAndTheSameAnimalTwice) {
  Panel s(SlopePair());
  s.Stimulus(2, 2, 50);           // stem at Y(50) = 220
  s.Stimulus(2, 1, 30);           // A's point (88, Y(115) = 148) lies above B's level 220
  EXPECT_EQ(s.Pcm(88, 200), 12);  // stem only: the stem covers the way down to 220
  EXPECT_EQ(s.Pcm(88, 250), 12);
  EXPECT_EQ(s.Pcm(100, 220), 13);  // the first stem keeps its colour
  s.Stimulus(2, 1, 60);            // A twice in a row
  // The older step recoloured: dark grey stem, light grey connection down to 220.
  EXPECT_EQ(s.Pcm(88, 250), 8);
  EXPECT_EQ(s.Pcm(88, 200), 7);
  // The newest: light red stem at X(60) = 121 up to Y(130) = 132, then back down to A's
  // previous level 148 and across to the previous point (88, 148).
  EXPECT_EQ(s.Pcm(121, 200), 12);
  EXPECT_EQ(s.Pcm(121, 132), 7);
  EXPECT_EQ(s.Pcm(121, 140), 7);
  EXPECT_EQ(s.Pcm(100, 148), 7);
  EXPECT_EQ(s.Pcm(121, 131), 0);
  EXPECT_EQ(s.ColoursIn(280, 30, 610, 360).count(10), 0u);  // never a ring
}

TEST(LivePcmPanel, LockedPairRingsAtTheCrossing) {
  HeadlessDevice device;
  Platform p(device);
  SimulationRenderOptions options;
  options.mode = SimulationMode::kCouplingMap;
  options.simSteps = 300;
  options.couplingOnAt = {0};
  RenderSimulationScreen(p, LockedPair(), options);
  // Stimuli repeat at A 80, B 120: the crossing (X(80), Y(120)) = (143, 143) in the panel.
  for (const auto& [dx, dy] : {std::pair{5, 0}, {-5, 0}, {0, 5}, {0, -5}}) {
    EXPECT_EQ(p.gfx.ScreenPixel(280 + 143 + dx, 30 + 143 + dy), 10) << dx << "," << dy;
  }
}

TEST(LivePrcPanels, FirstMarkerStaysMagentaLaterOnesRedThenGrey) {
  Panel s(SlopePair());
  // Phase 40 of A: x = L + 27 = 62 in A's panel (screen 72); next phase 90 at row B - 61.
  s.Stimulus(3, 1, 40);
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 150), 13);
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 31), 13);
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 30), 0);
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 300), 0);
  EXPECT_EQ(s.p.gfx.ScreenPixel(90, 30 + 239), 7);  // back to the diagonal at phase 90
  EXPECT_EQ(s.p.gfx.ScreenPixel(106, 30 + 239), 7);
  EXPECT_EQ(s.p.gfx.ScreenPixel(107, 30 + 239), 0);
  s.Stimulus(3, 2, 100);  // B at 100: x = 440 + 35 + 68
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 150), 13);
  EXPECT_EQ(s.p.gfx.ScreenPixel(543, 30 + 150), 12);
  s.Stimulus(3, 1, 100);
  EXPECT_EQ(s.p.gfx.ScreenPixel(543, 30 + 40), 8);  // B's marker: dark grey line
  EXPECT_EQ(s.p.gfx.ScreenPixel(10 + 35 + 68, 30 + 150), 12);
  EXPECT_EQ(s.p.gfx.ScreenPixel(72, 30 + 150), 13);
}

TEST(LivePrcPanels, LockedPairRingsOnBothDiagonals) {
  HeadlessDevice device;
  Platform p(device);
  SimulationRenderOptions options;
  options.mode = SimulationMode::kPrcPoincare;
  options.simSteps = 300;
  options.couplingOnAt = {0};
  RenderSimulationScreen(p, LockedPair(), options);
  // A at 80 returns to 80: (L + 54, B - 54) in A's panel; B at 120 to 120: (L + 81, B - 81).
  for (const auto& [dx, dy] : {std::pair{5, 0}, {-5, 0}, {0, 5}, {0, -5}}) {
    EXPECT_EQ(p.gfx.ScreenPixel(10 + 35 + 54 + dx, 30 + 246 + dy), 10) << dx << "," << dy;
    EXPECT_EQ(p.gfx.ScreenPixel(440 + 35 + 81 + dx, 30 + 219 + dy), 10) << dx << "," << dy;
  }
}

TEST(LivePrcPanels, PanelGeometryAndCurves) {
  for (const ScreenRect& r : kLivePrcRects) {
    const PrcPanelBox g = PrcPanelGeometry(r);
    EXPECT_EQ(g.size, 135);
    EXPECT_EQ(g.box.left, 35);
    EXPECT_EQ(g.box.top, 30);
    EXPECT_EQ(g.box.bottom, 300);
    EXPECT_EQ(g.middle, 97);
  }
  HeadlessDevice device;
  Platform p(device);
  OpenGraphics(p);
  const OscillatorPair pair = SlopePair();
  DrawLivePrcPanels(p, pair);
  // A at step 40: deviation 40 + 120 - 200 = -40 -> 27 pixels below the level 1 (row 97).
  EXPECT_EQ(p.gfx.ScreenPixel(10 + 35 + 27, 30 + 97 + 27), 14);
  // Return map: the successor of 40 is 90 -> row B - 61.
  EXPECT_EQ(p.gfx.ScreenPixel(10 + 35 + 27, 30 + 300 - 61), 14);
  // Frames, the thick line between the plots, and B's panel in light cyan.
  EXPECT_EQ(p.gfx.ScreenPixel(10, 30), 15);
  EXPECT_EQ(p.gfx.ScreenPixel(10 + 35 + 60, 30 + 165 + 1), 15);
  // B at 40: answer 90, A's answer to that 145 -> row B - 98.
  EXPECT_EQ(p.gfx.ScreenPixel(440 + 35 + 27, 30 + 300 - 98), 11);
}

}  // namespace
}  // namespace chorvox
