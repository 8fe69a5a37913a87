// SPDX-License-Identifier: MIT
#include "screens/prc_plots.h"

#include <algorithm>

namespace chorvox {

namespace {

// Integer halving that rounds down, also for a negative span.
int HalfDown(int v) {
  // Plain division rounds towards zero, so negative spans are handled apart: -3 gives -(4 / 2) =
  // -2, not -1.
  return v >= 0 ? v / 2 : -((1 - v) / 2);
}

void Label(Platform& p, const std::string& text, int x, int y) {
  DrawLabel(p, text, x, y, 0, 5);
}

}  // namespace

std::string PrcTitleText(const AnimalRecord& animal) {
  return "PRC (Tier " + animal.number + " (" + animal.intensity + " dB))";
}

// With a single cycle step the scales would divide by L - 1 = 0: the plot then shows its
// frame, reference line, ticks and labels and no curve.
void DrawPrcPlot(Platform& p, Oscillator osc, int oscillator, ScreenRect rect) {
  Surface& g = p.gfx;
  // The frame is relative to the panel, which is why the viewport is set to the same rect. A 200 x
  // 200 panel gives a frame from 33 to 167 both ways, with the reference line at row 100.
  const PlotBox f = PlotFrame(rect);
  UseRect(g, rect);
  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Rectangle(f.left, f.top, f.right, f.bottom);

  // T = τ.
  const int mid = f.top + HalfDown(f.bottom - f.top);
  g.Line(f.left, mid, f.right, mid);

  g.Line(f.left, f.bottom, f.left - 5, f.bottom);
  g.Line(f.left, f.top, f.left - 5, f.top);
  g.Line(f.left, mid, f.left - 5, mid);
  g.Line(f.left, f.bottom, f.left, f.bottom + 5);
  g.Line(f.right, f.bottom, f.right, f.bottom + 5);

  Label(p, "0", f.left, f.bottom + 10);
  Label(p, "1", f.right, f.bottom + 10);
  Label(p, "0.5", f.left - 20, f.bottom);
  Label(p, "1.5", f.left - 20, f.top);
  Label(p, "1", f.left - 10, mid);

  const int mx = f.left + PixelRound((f.right - f.left) / 2.0);
  const int my = f.bottom - PixelRound((f.bottom - f.top) / 2.0);
  const int ty = PixelRound(f.top / 2.0);
  const int c = OscillatorColour(oscillator);
  // The labels above take the white set for the frame; from here on, the axis names and the title
  // take the oscillator's colour.
  g.SetColor(c);
  Label(p, kPhi, mx, f.bottom + 10);
  Label(p, "T", f.left - 25, my);
  Label(p, PrcTitleText(osc.animal), mx, ty);

  // Step 0 is not drawn; a deviation of (L - 1) / 2 steps reaches the frame's edge.
  const int steps = UsedSteps(osc.cycleSteps);
  if (steps < 2) return;
  // Dividing by steps - 1 puts the last step exactly on the right edge. In a 134-pixel frame, 135
  // steps give 1 pixel per step: step 134 lands on the edge, and a deviation of 67 rises from row
  // 100 to the top at 33.
  const double sx = (f.right - f.left) / static_cast<double>(steps - 1);
  const double sy = (f.bottom - f.top) / static_cast<double>(steps - 1);
  for (int s = 1; s <= steps - 1; ++s) {
    const int d = CycleDeviationSteps(osc, static_cast<uint16_t>(s));
    g.PutPixel(f.left + PixelRound(s * sx), mid - PixelRound(d * sy), c);
  }
}

// Builds the map once and hands it to both the plot and the cobweb, so the stairs meet the plotted
// points.
void DrawPoincarePanel(Platform& p, OscillatorPair pair, int oscillator, ScreenRect rect) {
  const int index = OscillatorIndex(oscillator);
  const int colour = OscillatorColour(oscillator);
  PoincareMap map{};
  BuildPoincareMap(pair, static_cast<uint8_t>(index), map);
  DrawPoincarePlot(p, map, colour, pair[index].cycleSteps, rect);
  // Must follow DrawPoincarePlot: DrawCobweb sets no viewport of its own and relies on the one
  // left there. Its stairs also go on top of the curve.
  DrawCobweb(p, map, pair, index, rect);
}

void DrawPoincarePlot(Platform& p, const PoincareMap& map, int colour, int cycleSteps,
                      ScreenRect rect) {
  Surface& g = p.gfx;
  const PlotBox f = PlotFrame(rect);
  UseRect(g, rect);
  const int steps = UsedSteps(cycleSteps);
  // DrawCobwebStair divides by the same steps + 1, and the two must stay equal or the stairs miss
  // the curve. The last step ends short of the frame: with 133 steps over 134 pixels, step 132
  // lies 2 pixels inside.
  const double sx = PixelScale(f.right - f.left, steps + 1.0);
  const double sy = PixelScale(f.bottom - f.top, steps + 1.0);

  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Rectangle(f.left, f.top, f.right, f.bottom);
  g.Line(f.left, f.bottom, f.right, f.top);

  // Unlike the PRC, this starts at step 0. Drawn after the diagonal, points that fall on it stay
  // visible in the animal's colour.
  for (int s = 0; s < steps; ++s)
    g.PutPixel(f.left + PixelRound(s * sx), f.bottom - PixelRound(map[static_cast<size_t>(s)] * sy),
               colour);

  g.Line(f.left, f.bottom, f.left - 5, f.bottom);
  g.Line(f.left, f.top, f.left - 5, f.top);
  g.Line(f.left, f.bottom, f.left, f.bottom + 5);
  g.Line(f.right, f.bottom, f.right, f.bottom + 5);

  Label(p, "0", f.left, f.bottom + 10);
  Label(p, "1", f.right, f.bottom + 10);
  Label(p, "0", f.left - 10, f.bottom);
  Label(p, "1", f.left - 10, f.top);

  const int mx = f.left + PixelRound((f.right - f.left) / 2.0);
  const int my = f.bottom - PixelRound((f.bottom - f.top) / 2.0);
  const int ty = PixelRound(f.top / 2.0);
  g.SetColor(colour);
  Label(p, kPhi, mx, f.bottom + 10);
  Label(p, "\xE8'", f.left - 10, my);
  Label(p, "Poincar\x82 Map", mx, ty);
}

void DrawCobweb(Platform& p, const PoincareMap& map, const OscillatorPair& pair, int oscillator,
                ScreenRect rect) {
  const int index = OscillatorIndex(oscillator);
  LastReached lastReached{};
  int16_t iterationsToEquilibrium = 0;
  // Fills lastReached and the iteration count, which IsCobwebStep then uses with the map to choose
  // the steps that get a stair.
  IterateToEquilibrium(pair, static_cast<uint8_t>(index), lastReached, iterationsToEquilibrium);
  const int steps = UsedSteps(pair[index].cycleSteps);
  const PlotBox f = PlotFrame(rect);
  for (int s = 0; s < steps; ++s)
    if (IsCobwebStep(lastReached, iterationsToEquilibrium, map, s))
      DrawCobwebStair(p, s, map[static_cast<size_t>(s)], steps, f);
}

// Draws one step of the iteration from the diagonal at (a, a) up or down to the curve at (a, b),
// then across to the diagonal at (b, b), where the stair for b begins. At 1 pixel per step in a
// frame with left 33 and bottom 167, a = 20 and b = 50 give (53, 147), (53, 117), (83, 117). When
// a equals b, both lines shrink to a single point.
void DrawCobwebStair(Platform& p, int a, int b, int cycleSteps, PlotBox frame) {
  Surface& g = p.gfx;
  g.SetColor(colour::kLightGreen);
  const double sx = PixelScale(frame.right - frame.left, cycleSteps + 1.0);
  const double sy = PixelScale(frame.bottom - frame.top, cycleSteps + 1.0);
  const int xa = frame.left + PixelRound(a * sx);
  const int xb = frame.left + PixelRound(b * sx);
  const int ya = frame.bottom - PixelRound(a * sy);
  const int yb = frame.bottom - PixelRound(b * sy);
  g.Line(xa, ya, xa, yb);
  g.Line(xa, yb, xb, yb);
}

}  // namespace chorvox
