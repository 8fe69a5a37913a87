// SPDX-License-Identifier: MIT
#include "screens/attraction_entropy.h"

#include <algorithm>
#include <cmath>

#include "screens/plot_kit.h"

namespace chorvox {
namespace {

// The places of the attraction and entropy plots of oscillator 1 (upper) and 2 (lower).
ScreenRect AttractionPlace(int oscillator) {
  // Both places are 170 pixels square and end at x = 470, where the entropy plot of the same
  // oscillator begins.
  return oscillator == 1 ? ScreenRect{300, 50, 470, 220} : ScreenRect{300, 265, 470, 435};
}
ScreenRect EntropyPlace(int oscillator) {
  return oscillator == 1 ? ScreenRect{470, 50, 639, 220} : ScreenRect{470, 265, 639, 435};
}

}  // namespace

// Draws one bar per start step of the cycle, its height taken from lastReached on an axis from 0
// to k + 1, so a value of k stays just below the top. Numbers and frame are white; the data and
// axis names take the oscillator's colour.
void PlotAttraction(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                    const LastReached& lastReached) {
  Surface& g = p.gfx;
  const ScreenRect place = AttractionPlace(oscillator);
  const int w = place.Width(), h = place.Height();
  UseRect(p, place);
  const PlotBox box = SixthsBox(w, h, 2);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const int steps = UsedSteps(pair[OscillatorIndex(oscillator)].cycleSteps);
  const double xscale = PixelScale(right - left, steps);
  const double yscale = PixelScale(bottom - top, k + 1.0);
  const int c = OscillatorColour(oscillator);

  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  // Five pixels wider than the data on each side, so the bars at phase 0 and phase 1 stay clear of
  // the frame. The lower ticks below mark the data's ends, not the frame's corners.
  g.Rectangle(left - 5, top, right + 5, bottom);

  // One bar per step; phase 1 (s = L) repeats phase 0. A polyline joins the tops.
  g.SetColor(c);
  // Without steps only the empty axes appear and lastReached is not read.
  if (steps > 0) {
    for (int s = 0; s <= steps; ++s) {
      const int v = lastReached[static_cast<size_t>(s == steps ? 0 : s)];
      const int x = left + PixelRound(s * xscale);
      const int y = bottom - PixelRound(v * yscale);
      // The polyline needs Line to leave the drawing position alone: LineTo has to start from the
      // previous top, not from this bar.
      g.Line(x, bottom, x, y);
      if (s == 0)
        g.MoveTo(x, y);
      else
        g.LineTo(x, y);
    }
  }

  g.SetColor(colour::kWhite);
  g.Line(left, bottom + 5, left, bottom);
  g.Line(right, bottom + 5, right, bottom);
  g.Line(left - 10, bottom, left - 5, bottom);
  g.Line(left - 10, top, left - 5, top);

  DrawLabel(p, "Attraction", PixelRound(w / 2.0), PixelRound(h / 6.0), 0, 6);
  DrawLabel(p, "0", left, bottom + 10, 0, 5);
  DrawLabel(p, "1", right, bottom + 10, 0, 5);
  g.SetColor(c);
  DrawLabel(p, kPhi, PixelRound(w / 2.0), bottom + 10, 0, 5);
  g.SetColor(colour::kWhite);
  DrawLabel(p, "0", left - 20, bottom, 1, 5);
  DrawLabel(p, FormatInt(k + 1), left - 20, top, 1, 5);
  g.SetColor(c);
  DrawLabel(p, "Cycles", left - 20, bottom - PixelRound((bottom - top) / 2.0), 1, 5);
}

// With fewer than 3 cycle steps the axis maximum ln(L - 1) is 0 or undefined: the plot then
// shows 0.00 at the top of the axis and draws the whole curve on the base line.
void PlotEntropy(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                 const EntropyTable& entropy) {
  Surface& g = p.gfx;
  const ScreenRect place = EntropyPlace(oscillator);
  const int w = place.Width(), h = place.Height();
  UseRect(p, place);
  const PlotBox box = SixthsBox(w, h, 2);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const int steps = pair[OscillatorIndex(oscillator)].cycleSteps;
  const bool hasAxis = steps >= 3;
  // The top of the axis is ln(L - 1): 100 steps give ln 99, labelled 4.60. With 2 steps it would
  // be ln 1 = 0, with 1 step the logarithm of 0, hence the limit of 3.
  const double hMax = hasAxis ? std::log(steps - 1.0) : 0.0;
  const double xscale = PixelScale(right - left, k + 1.0);
  const double yscale = PixelScale(bottom - top, hMax);
  const int c = OscillatorColour(oscillator);

  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Rectangle(left, top, right, bottom);
  // Iteration 0 stands at the maximum, the top-left corner.
  g.MoveTo(left, hasAxis ? top : bottom);

  g.SetColor(c);
  // Follows the height of the last point; if no iteration is drawn, the closing line runs level
  // from the starting point.
  int yLast = hasAxis ? top : bottom;
  // Caps the index into entropy at kMaxIterations. The axis is still scaled to k + 1, so for a
  // larger k the curve stops early.
  const int lastDrawn = std::min<int>(k, kMaxIterations);
  for (int n = 1; n <= lastDrawn; ++n) {
    const int x = left + PixelRound(n * xscale);
    const int y = bottom - PixelRound(entropy[static_cast<size_t>(n)] * yscale);
    g.LineTo(x, y);
    // Drawn after LineTo, as a drop line from the point to the base; the next LineTo again
    // continues from the curve.
    g.Line(x, bottom, x, y);
    yLast = y;
  }
  // The axis ends at k + 1 but the data at k, so the last value is carried level to the right
  // edge: with k = 10, over the last eleventh.
  g.LineTo(right, yLast);

  g.SetColor(colour::kWhite);
  g.Line(left, bottom, left, bottom + 5);
  g.Line(right, bottom, right, bottom + 5);
  g.Line(left, bottom, left - 5, bottom);
  g.Line(left, top, left - 5, top);

  DrawLabel(p, "Entropy", PixelRound(w / 2.0), PixelRound(h / 6.0), 0, 6);
  DrawLabel(p, "0", left, bottom + 10, 0, 5);
  DrawLabel(p, FormatInt(k + 1), right, bottom + 10, 0, 5);
  g.SetColor(c);
  DrawLabel(p, "Cycles", PixelRound(w / 2.0), bottom + 10, 0, 5);
  DrawLabel(p, "H", left - 20, bottom - PixelRound((bottom - top) / 2.0), 1, 6);
  g.SetColor(colour::kWhite);
  DrawLabel(p, "0", left - 20, bottom, 1, 5);
  DrawLabel(p, FormatReal(hMax, 4, 2), left - 20, top, 1, 5);
}

}  // namespace chorvox
