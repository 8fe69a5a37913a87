/*
 * Draws the plots and text panels for a pair of oscillators: the coupling map of both, the
 * attraction bars and entropy curve of one, and the titles and values beside them. Each plot
 * selects its own viewport first and then works in offsets inside it, with PlotBox giving the
 * frame. ShowAnimalValues selects no viewport and draws in the current one. Iteration results come
 * ready from the caller as lastReached, the entropy table and k, the iterations to equilibrium;
 * nothing is computed back into them. The panel texts are built by functions that return strings,
 * separate from the drawing.
 */
#include "coupling/coupling_map_plot.h"

#include <algorithm>

#include "platform/graphics_helpers.h"

namespace chorvox {

namespace {

constexpr const char* kPhi = "\xE8";               // Φ
// The hyphen also ends the first hex escape, which would otherwise take in any hex digits that
// follow it.
constexpr const char* kPeriodPhi = "T/\xE7-\xE8";  // T/τ-Φ

// PlotCouplingMap writes the same two colours, 14 for A and 11 for B, as plain numbers, so a
// change here has to be made there too.
int Colour(int oscillator) {
  return oscillator == 1 ? 14 : 11;
}
// OscillatorPair is subscripted with 1 and 2, whereas AnimalPair uses 0 and 1. Any value other
// than 1 means oscillator 2, so the subscript cannot leave the pair.
int Index(int oscillator) {
  return oscillator == 1 ? 1 : 2;
}

// Cycle steps usable as a loop bound over a response table.
int BoundedSteps(int16_t cycleSteps) {
  // A negative count becomes 0 and a loop over it does not run; a count above kMaxPhaseSteps is
  // cut to the table size.
  return std::clamp<int>(cycleSteps, 0, kMaxPhaseSteps);
}

std::string Fixed(double value, int width, int decimals) {
  return FormatReal(value, width, decimals);
}

// The box of a plot inside its place: left w/6, top (topSixths) h/6, right 5w/6, bottom 5h/6.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// A topSixths of 2 leaves room above the frame for a heading at h/6. A place of 170 by 170 then
// gives left 28, top 57, right 142 and bottom 142.
Box PlotBox(int w, int h, int topSixths) {
  return {PixelRound(w / 6.0), PixelRound(topSixths * h / 6.0), PixelRound(5.0 * w / 6.0),
          PixelRound(5.0 * h / 6.0)};
}

// The places of the attraction and entropy plots of oscillator 1 (upper) and 2 (lower).
ScreenRect AttractionPlace(int oscillator) {
  return oscillator == 1 ? ScreenRect{300, 50, 470, 220} : ScreenRect{300, 265, 470, 435};
}
// These places begin at x 470, where the attraction places end, so a change to one column's edge
// affects the other.
ScreenRect EntropyPlace(int oscillator) {
  return oscillator == 1 ? ScreenRect{470, 50, 639, 220} : ScreenRect{470, 265, 639, 435};
}

std::string AnimalHeading(const AnimalRecord& a) {
  return "Tier " + a.number + " (" + a.intensity + " dB)";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Phase coupling map

void PlotCouplingMap(Platform& p, OscillatorPair pair, ScreenRect rect) {
  Surface& g = p.gfx;
  g.SetViewport(rect.x1, rect.y1, rect.x2, rect.y2, true);
  const Box box = PlotBox(rect.x2 - rect.x1, rect.y2 - rect.y1, 1);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  // The frame is 200 steps wide and high whatever the cycles are. In a frame 300 pixels wide a
  // step takes 1.5 pixels.
  const double xscale = (right - left) / 200.0;
  const double yscale = (bottom - top) / 200.0;

  g.SetColor(15);
  g.SetLineStyle(0, 0, 1);
  g.Rectangle(left, top, right, bottom);

  const int la = pair[1].cycleSteps;
  const int lb = pair[2].cycleSteps;
  int xoff = 0, yoff = 0;
  // The offsets mark where the shorter cycle ends: with cycles of 200 and 150 steps and 1.5 pixels
  // per step, xoff is 225. Equal cycles leave both at 0, which also suppresses the guide lines.
  if (la != lb) {
    const int m = std::min(la, lb);
    xoff = PixelRound(m * xscale);
    yoff = PixelRound(m * yscale);
  }

  // Guide lines where the shorter cycle ends.
  if (xoff > 0) {
    const int verticalStyle = la < 199 ? 0 : 1;
    const int horizontalStyle = la < 199 ? 1 : 0;
    g.SetLineStyle(verticalStyle, 0, 1);
    g.Line(left + xoff, bottom, left + xoff, top);
    g.SetLineStyle(horizontalStyle, 0, 1);
    g.Line(left, bottom - yoff, right, bottom - yoff);
    // One of the two guides was drawn in style 1, so the style is set back before the slanted line
    // that joins their far ends.
    g.SetLineStyle(0, 0, 1);
    g.Line(left + xoff, top, right, bottom - yoff);
  }

  // A's curve as it stands, B's mirrored across the diagonal.
  g.SetLineStyle(0, 0, 1);
  // Screen y grows downwards, so responses are subtracted from the bottom. At 1.5 pixels per step,
  // step 100 with response 50 lands 150 pixels right of the corner and 75 above it.
  for (int j = 0; j < BoundedSteps(pair[1].cycleSteps); ++j)
    g.PutPixel(left + PixelRound(j * xscale), bottom - PixelRound(pair[1].response[j] * yscale),
               14);
  // Here the step runs upwards and the response to the right. B is drawn second, so its colour
  // stays where both curves meet on a pixel.
  for (int j = 0; j < BoundedSteps(pair[2].cycleSteps); ++j)
    g.PutPixel(left + PixelRound(pair[2].response[j] * xscale), bottom - PixelRound(j * yscale),
               11);

  std::string nameA, nameB;
  // When both records carry the same number, that number would not tell the curves apart, so the
  // intensities name them instead, such as "80 dB" and "75 dB".
  if (pair[1].animal.number == pair[2].animal.number) {
    nameA = pair[1].animal.intensity + " dB";
    nameB = pair[2].animal.intensity + " dB";
  } else {
    nameA = "System " + pair[1].animal.number;
    nameB = "System " + pair[2].animal.number;
  }

  // Far ends of the four axes: the shorter oscillator's axes end with its cycle.
  const int xEndA = la < lb ? left + xoff : right;  // bottom axis
  const int yEndA = la < lb ? bottom - yoff : top;  // right axis
  const int yEndB = la > lb ? bottom - yoff : top;  // left axis
  const int xEndB = la > lb ? left + xoff : right;  // top axis

  // Sets the colour on every call because number() leaves the oscillator's colour behind.
  auto tick = [&](int x1, int y1, int x2, int y2) {
    g.SetColor(15);
    g.Line(x1, y1, x2, y2);
  };
  auto number = [&](const char* text, int x, int y, int colour) {
    g.SetColor(colour);
    DrawLabel(p, text, x, y, 0, 6);
  };

  // The origin first: A's "0" below it, B's "0" left of it.
  tick(left, bottom, left, bottom + 5);
  number("0", left, bottom + 15, 14);
  tick(left, bottom, left - 5, bottom);
  number("0", left - 15, bottom, 11);
  // Bottom axis, far end.
  tick(xEndA, bottom, xEndA, bottom + 5);
  number("1", xEndA, bottom + 15, 14);
  // Right axis.
  tick(right, bottom, right + 5, bottom);
  number("0", right + 15, bottom, 14);
  tick(right, yEndA, right + 5, yEndA);
  number("1", right + 15, yEndA, 14);
  // Left axis, far end.
  tick(left, yEndB, left - 5, yEndB);
  number("1", left - 15, yEndB, 11);
  // Top axis.
  tick(left, top, left, top - 5);
  number("0", left, top - 15, 11);
  tick(xEndB, top, xEndB, top - 5);
  number("1", xEndB, top - 15, 11);

  // Axis names in the middle of each (possibly shortened) axis.
  const int xFull = left + PixelRound((right - left) / 2.0);
  const int yFull = bottom - PixelRound((bottom - top) / 2.0);
  // Half of the offset centres a name on the used part of a shortened axis: with xoff 225 the name
  // stands 113 pixels from the left edge, not at the middle of the frame.
  const int xShort = left + PixelRound(xoff / 2.0);
  const int yShort = bottom - PixelRound(yoff / 2.0);
  const int xA = la < lb ? xShort : xFull;
  const int yA = la < lb ? yShort : yFull;
  const int xB = la > lb ? xShort : xFull;
  const int yB = la > lb ? yShort : yFull;

  g.SetColor(14);
  DrawLabel(p, kPhi, xA, bottom + 15, 0, 6);
  DrawLabel(p, nameA, xA, bottom + 30, 0, 6);
  DrawLabel(p, kPeriodPhi, right + 15, yA, 1, 6);
  DrawLabel(p, nameA, right + 30, yA, 1, 6);
  g.SetColor(11);
  DrawLabel(p, kPeriodPhi, xB, top - 15, 0, 6);
  DrawLabel(p, nameB, xB, top - 30, 0, 6);
  DrawLabel(p, kPhi, left - 15, yB, 1, 6);
  DrawLabel(p, nameB, left - 30, yB, 1, 6);
  g.SetColor(15);
}

// ---------------------------------------------------------------------------------------------
// Attraction and entropy

void PlotAttraction(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                    const LastReached& lastReached) {
  Surface& g = p.gfx;
  const ScreenRect place = AttractionPlace(oscillator);
  const int w = place.x2 - place.x1, h = place.y2 - place.y1;
  g.SetViewport(place.x1, place.y1, place.x2, place.y2, true);
  const Box box = PlotBox(w, h, 2);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const int steps = BoundedSteps(pair[Index(oscillator)].cycleSteps);
  const double xscale = PixelScale(right - left, steps);
  // The axis holds k + 1 cycles, the number printed at its top. With k = 4 and a frame 85 pixels
  // high, a cycle takes 17 pixels and a value of 5 reaches the top line.
  const double yscale = PixelScale(bottom - top, k + 1.0);
  const int c = Colour(oscillator);

  g.SetColor(15);
  g.SetLineStyle(0, 0, 1);
  // The frame is 5 pixels wider on each side than the data, which keeps the bars of phase 0 and
  // phase 1 off its vertical edges.
  g.Rectangle(left - 5, top, right + 5, bottom);

  // One bar per step; phase 1 (s = L) repeats phase 0. A polyline joins the tops.
  g.SetColor(c);
  // Without steps there is no valid bar, and the frame stays empty.
  if (steps > 0) {
    for (int s = 0; s <= steps; ++s) {
      // The wrap to entry 0 is also needed for the bounds: with steps equal to kMaxPhaseSteps,
      // entry s = steps would lie one past the end of the array.
      const int v = lastReached[static_cast<size_t>(s == steps ? 0 : s)];
      const int x = left + PixelRound(s * xscale);
      const int y = bottom - PixelRound(v * yscale);
      // The polyline continues from the last MoveTo or LineTo, so it depends on Line not moving
      // the current position.
      g.Line(x, bottom, x, y);
      if (s == 0)
        g.MoveTo(x, y);
      else
        g.LineTo(x, y);
    }
  }

  g.SetColor(15);
  g.Line(left, bottom + 5, left, bottom);
  g.Line(right, bottom + 5, right, bottom);
  g.Line(left - 10, bottom, left - 5, bottom);
  g.Line(left - 10, top, left - 5, top);

  DrawLabel(p, "Attraction", PixelRound(w / 2.0), PixelRound(h / 6.0), 0, 6);
  DrawLabel(p, "0", left, bottom + 10, 0, 5);
  DrawLabel(p, "1", right, bottom + 10, 0, 5);
  g.SetColor(c);
  DrawLabel(p, kPhi, PixelRound(w / 2.0), bottom + 10, 0, 5);
  g.SetColor(15);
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
  const int w = place.x2 - place.x1, h = place.y2 - place.y1;
  g.SetViewport(place.x1, place.y1, place.x2, place.y2, true);
  const Box box = PlotBox(w, h, 2);
  const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  // Not passed through BoundedSteps, since it only feeds the logarithm and never indexes a table.
  const int steps = pair[Index(oscillator)].cycleSteps;
  const bool hasAxis = steps >= 3;
  // For 200 steps the maximum is ln 199, about 5.29, and that is the figure printed at the top of
  // the axis.
  const double hMax = hasAxis ? std::log(steps - 1.0) : 0.0;
  const double xscale = PixelScale(right - left, k + 1.0);
  const double yscale = PixelScale(bottom - top, hMax);
  const int c = Colour(oscillator);

  g.SetColor(15);
  g.SetLineStyle(0, 0, 1);
  g.Rectangle(left, top, right, bottom);
  // Iteration 0 stands at the maximum, the top-left corner.
  g.MoveTo(left, hasAxis ? top : bottom);

  g.SetColor(c);
  int yLast = hasAxis ? top : bottom;
  // The table ends at entry kMaxIterations, so a larger k must not drive the loop; the axis is
  // still scaled to k + 1.
  const int lastDrawn = std::min<int>(k, kMaxIterations);
  for (int n = 1; n <= lastDrawn; ++n) {
    const int x = left + PixelRound(n * xscale);
    const int y = bottom - PixelRound(entropy[static_cast<size_t>(n)] * yscale);
    g.LineTo(x, y);
    g.Line(x, bottom, x, y);
    yLast = y;
  }
  // Carries the last value level to the right edge, which stands for k + 1. If no iteration was
  // drawn, this is a flat line at the starting height.
  g.LineTo(right, yLast);

  g.SetColor(15);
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
  g.SetColor(15);
  DrawLabel(p, "0", left - 20, bottom, 1, 5);
  DrawLabel(p, Fixed(hMax, 4, 2), left - 20, top, 1, 5);
}

// ---------------------------------------------------------------------------------------------
// Read-out panels

std::string PairTitleText(const AnimalPair& animals) {
  std::string text = "Tier " + animals[0].number + "(" + animals[0].intensity + "dB) gegen ";
  // The title holds at most 40 characters. The limit is applied again after the second animal is
  // added, so a long title loses its end.
  if (text.size() > 40) text.resize(40);
  text += "Tier " + animals[1].number + "(" + animals[1].intensity + "dB)";
  if (text.size() > 40) text.resize(40);
  return text;
}

void DrawPairTitle(Platform& p, const AnimalPair& animals, int x1, int y1, int x2, int y2,
                   int size) {
  Surface& g = p.gfx;
  // The coupling-map screen passes a rectangle one pixel wider than the screen: the surface
  // refuses it and the whole screen stays the viewport, which its animal values rely on.
  g.SetViewport(x1, y1, x2, y2, true);
  g.SetTextStyle(2, 0, size);
  g.SetTextJustify(1, 1);
  // Offsets inside the rectangle, not screen coordinates, so the centre is half its size and x1
  // and y1 are not added.
  g.OutTextXY(PixelRound((x2 - x1) / 2.0), PixelRound((y2 - y1) / 2.0), PairTitleText(animals));
}

std::array<std::string, 4> AnimalValueLines(const OscillatorPair& pair, int oscillator) {
  const Oscillator& o = pair[Index(oscillator)];
  const AnimalRecord& a = o.animal;
  auto coefficients = [](char name, const std::array<double, 4>& c) {
    std::string line;
    for (int i = 0; i < 4; ++i) {
      line += i == 0 ? "" : " ";
      line += name;
      // One digit is enough because the index runs only from 0 to 3.
      line += static_cast<char>('0' + i);
      line += i == 0 ? "=" : "= ";
      line += Fixed(c[static_cast<size_t>(i)], 7, 4);
    }
    return line;
  };
  return {AnimalHeading(a) + ":",
          "Intr. Interv.: " + FormatInt(a.cycleLength) + "ms; Sprung: " +
              Fixed(a.discontinuity, 4, 2) + "; Diskret: " + FormatInt(o.cycleSteps),
          coefficients('a', a.prcBefore), coefficients('b', a.prcAfter)};
}

void ShowAnimalValues(Platform& p, const OscillatorPair& pair, ScreenRect rect) {
  Surface& g = p.gfx;
  // The panel is divided into ten rows, five for each oscillator: four lines of text and a gap. At
  // a height of 100 the lines stand at 10 to 40 and at 60 to 90 below the top.
  const int dy = PixelRound((rect.y2 - rect.y1) / 10.0);
  g.SetColor(15);
  for (int oscillator = 1; oscillator <= 2; ++oscillator) {
    // rect.y1 is added because no viewport is set for this panel here.
    const int base = rect.y1 + (oscillator == 1 ? 0 : 5 * dy);
    const std::array<std::string, 4> lines = AnimalValueLines(pair, oscillator);
    // Set anew for each oscillator, as the value lines below switch to size 4.
    g.SetTextStyle(2, 0, 5);
    g.SetTextJustify(0, 1);
    g.OutTextXY(5, base + dy, lines[0]);
    g.SetTextStyle(2, 0, 4);
    g.OutTextXY(15, base + 2 * dy, lines[1]);
    g.OutTextXY(15, base + 3 * dy, lines[2]);
    g.OutTextXY(15, base + 4 * dy, lines[3]);
  }
}

std::array<std::string, 3> EquilibriumLines(const OscillatorPair& pair, int oscillator, int16_t k,
                                            const EntropyTable& entropy) {
  // Keeps the subscript inside the table: a k above 50 shows entry 50, while the line above it
  // still prints k itself.
  const size_t at = static_cast<size_t>(std::clamp<int>(k, 0, kMaxIterations));
  return {AnimalHeading(pair[Index(oscillator)].animal),
          "Gleichgewicht nach maximal " + FormatInt(k) + " Iterationen.",
          "Entropie im Gleichgewicht: H = " + Fixed(entropy[at], 4, 2)};
}

void ShowEquilibrium(Platform& p, const OscillatorPair& pair, uint8_t oscillator, ScreenRect rect,
                     int16_t k, const EntropyTable& entropy) {
  Surface& g = p.gfx;
  g.SetViewport(rect.x1, rect.y1, rect.x2, rect.y2, true);
  // The three lines stand at the quarters of the height, at 25, 50 and 75 in a panel 100 high.
  const int q = PixelRound((rect.y2 - rect.y1) / 4.0);
  const int xc = PixelRound((rect.x2 - rect.x1) / 2.0);
  const std::array<std::string, 3> lines = EquilibriumLines(pair, oscillator, k, entropy);
  g.SetColor(15);
  g.SetTextStyle(2, 0, 5);
  g.SetTextJustify(1, 0);
  g.OutTextXY(xc, q, lines[0]);
  g.SetTextStyle(2, 0, 4);
  g.SetTextJustify(0, 1);
  g.OutTextXY(10, 2 * q, lines[1]);
  g.OutTextXY(10, 3 * q, lines[2]);
}

}  // namespace chorvox
