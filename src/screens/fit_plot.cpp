// SPDX-License-Identifier: MIT
#include "screens/fit_plot.h"

#include <algorithm>
#include <cmath>

#include "platform/text_page.h"
#include "screens/plot_kit.h"

namespace chorvox {

namespace {

// A figure for print: dark ink on white.
constexpr int kPaper = colour::kWhite;
constexpr int kInk = colour::kBlack;
constexpr int kBand = colour::kLightGrey;
constexpr int kPoint = colour::kDarkGrey;
constexpr int kCurve = colour::kBlue;
constexpr int kBound = colour::kBrown;
constexpr int kJump = colour::kGreen;
constexpr int kOutlier = colour::kMagenta;
constexpr int kImpossible = colour::kRed;

// The main panel, the residual panel under it, the read-out on the right.
constexpr ScreenRect kMain{70, 62, 436, 318};
// Has the same left and right edges as kMain, so a phase falls on the same column in both panels
// and one row of phase labels serves the two.
constexpr ScreenRect kResiduals{70, 334, 436, 414};
constexpr int kReadoutLeft = 452;
constexpr int kLegendY = 468;
// Above this many rows the points are single pixels, so that the curve stays readable.
constexpr size_t kMostCrosses = 1000;
// Applies to the outliers and the impossible rows separately.
constexpr size_t kMostFlagsListed = 6;

constexpr const char* kDelta = "\xEB";
constexpr const char* kSmallPhi = "\xED";
// Must stay a single byte: ReadoutText searches for its first character only.
constexpr const char* kSquared = "\xFD";

// Width 0: no padding.
std::string Number(double value, int decimals) {
  return FormatReal(value, 0, decimals);
}

// Number writes the minus sign itself, so only the plus is added, for zero too: 0.25 with two
// decimals becomes "+0.25".
std::string Signed(double value, int decimals) {
  std::string text = Number(value, decimals);
  if (value >= 0) text.insert(text.begin(), '+');
  return text;
}

// A range [lo, hi] with a margin, in whole ticks, on a panel's frame.
FitPlotScale ScaleOn(const ScreenRect& frame, double lo, double hi) {
  FitPlotScale s;
  s.left = frame.x1;
  s.top = frame.y1;
  s.right = frame.x2;
  s.bottom = frame.y2;
  // The least span keeps the tick above zero when the values are all equal. For -0.4 to 0.3 the
  // span is 0.7 and the margin 0.028, giving -0.428 to 0.328.
  const double span = std::max(hi - lo, 0.02);
  lo -= 0.04 * span;
  hi += 0.04 * span;
  s.tick = NiceStep((hi - lo) / 6);
  // Both ends are rounded outwards to a multiple of the tick: with a tick of 0.1, -0.428 to 0.328
  // becomes -0.5 to 0.4. DrawFrame relies on this when it counts ticks up from low.
  s.low = std::floor(lo / s.tick) * s.tick;
  s.high = std::ceil(hi / s.tick) * s.tick;
  return s;
}

// The inverse of FitPlotScale::X, up to rounding: the left edge gives 0 and the right edge 1.
double PhaseAt(const FitPlotScale& s, int px) {
  return static_cast<double>(px - s.left) / (s.right - s.left);
}

// Draws in the current colour and relative to the current viewport, with y at the middle of the
// line. The style and justification it sets stay in force afterwards, which DrawLegend uses when
// it measures a name.
void Text(Surface& g, int x, int y, const std::string& text, int size = 4, int horizontal = 0) {
  g.SetTextStyle(font::kSmall, font::kHorizontal, size);
  g.SetTextJustify(horizontal, justify::kCentre);
  g.OutTextXY(x, y, text);
}

// The marks of the figure, centred on (x, y) of the current viewport.
void Cross(Surface& g, int x, int y) {
  g.Line(x - 2, y, x + 2, y);
  g.Line(x, y - 2, x, y + 2);
}
void Ex(Surface& g, int x, int y) {
  g.Line(x - 3, y - 3, x + 3, y + 3);
  g.Line(x - 3, y + 3, x + 3, y - 3);
}

enum class Mark { kKept, kOutlier, kImpossible };

// A row is marked impossible before outlier; an outlier kept in the fit is still marked.
Mark MarkOf(const ResponseFit& fit, size_t i) {
  // The binary search needs both row lists in ascending order; in an unsorted list a flagged row
  // could be missed and drawn as kept.
  const auto holds = [i](const std::vector<size_t>& rows) {
    return std::binary_search(rows.begin(), rows.end(), i);
  };
  if (holds(fit.impossible)) return Mark::kImpossible;
  if (holds(fit.outliers)) return Mark::kOutlier;
  return Mark::kKept;
}

// Rows as marks in a panel (values from `value`): the rows of the fit first, small, then the
// flagged ones on top, held to the frame's edge when they lie beyond it.
template <typename Value>
void DrawRows(Surface& g, const FitPlotScale& s, const FitPlotData& data, Value value, bool under) {
  const bool pixels = data.points.size() > kMostCrosses;
  for (size_t i = 0; i < data.points.size(); ++i) {
    const Mark mark = MarkOf(data.fit, i);
    // With under true only the kept rows are drawn, with false only the flagged ones. DrawMain
    // draws the curve between the two passes, so it covers the points but not the flagged marks.
    if ((mark == Mark::kKept) != under) continue;
    const int x = s.X(data.points[i].phase) - s.left;
    // Y gives a screen row, which is held to the frame and then made relative to the viewport: in
    // the main panel row 400 becomes 318, which is 256 from the top.
    const int y = std::clamp(s.Y(value(i)), s.top, s.bottom) - s.top;
    if (mark == Mark::kKept) {
      if (pixels) {
        g.PutPixel(x, y, kPoint);
      } else {
        g.SetColor(kPoint);
        Cross(g, x, y);
      }
    } else if (mark == Mark::kOutlier) {
      g.SetColor(kOutlier);
      g.Circle(x, y, 3);
    } else {
      g.SetColor(kImpossible);
      Ex(g, x, y);
    }
  }
}

// The frame with its ticks: phase ticks on both panels, labelled under the last one.
void DrawFrame(Surface& g, const FitPlotScale& s, bool phaseLabels) {
  // The scale gives screen coordinates and the labels lie outside the frame, so the panel's
  // clipped viewport has to be replaced by the whole screen.
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetColor(kInk);
  g.Rectangle(s.left, s.top, s.right, s.bottom);
  for (int k = 0; k <= 4; ++k) {
    const int x = s.X(k / 4.0);
    g.Line(x, s.bottom, x, s.bottom - 4);
    if (phaseLabels)
      Text(g, x, s.bottom + 10, k == 0 ? "0" : k == 4 ? "1" : Number(k / 4.0, 2), 4, 1);
  }
  const int decimals = StepDecimals(s.tick);
  // From -0.5 to 0.4 in steps of 0.1 this is 9 up to floating-point error, hence the rounding, and
  // the loop draws ten ticks. A count that is not finite becomes 0, because its conversion to int
  // would be undefined.
  const double count = (s.high - s.low) / s.tick;
  // A range of whole ticks; never more than a panel's worth, whatever the values.
  const int ticks =
      std::isfinite(count) ? static_cast<int>(std::clamp(std::round(count), 0.0, 40.0)) : 0;
  for (int k = 0; k <= ticks; ++k) {
    // Worked out from k each time rather than summed, so rounding errors do not build up along the
    // axis.
    const double v = s.low + k * s.tick;
    const int y = s.Y(v);
    g.Line(s.left, y, s.left + 4, y);
    // A tick meant to be zero can come out as a tiny positive or negative number; it is written as
    // a plain "0".
    Text(g, s.left - 6, y, std::fabs(v) < s.tick / 1e6 ? "0" : Number(v, decimals), 4,
         justify::kRight);
  }
}

// A polyline of one side of the stored response, from `from` to `to` in phase.
void DrawSide(Surface& g, const FitPlotScale& s, const AnimalRecord& a, double from, double to,
              bool includeFrom) {
  std::vector<std::pair<int, int>> trace;
  const auto at = [&](int px, double phi) {
    trace.emplace_back(px - s.left, s.Y(ModelResponse(a, phi)) - s.top);
  };
  // The side after d leaves its first point out, because the response at d itself belongs to the
  // side before it. Its trace starts one column further right, and no line joins the two sides
  // across the jump.
  if (includeFrom) at(s.X(from), from);
  // Takes one sample per pixel column strictly between the ends. The end itself is added
  // separately at its exact phase, since the phase of its column may lie slightly off and, at d,
  // on the wrong side.
  for (int px = s.X(from) + 1; px < s.X(to); ++px) at(px, PhaseAt(s, px));
  at(s.X(to), to);
  for (size_t k = 1; k < trace.size(); ++k) {
    g.Line(trace[k - 1].first, trace[k - 1].second, trace[k].first, trace[k].second);
  }
}

void DrawMain(Surface& g, const FitPlotData& data) {
  const FitPlotScale s = FitPlotScaleFor(data);
  const AnimalRecord& a = data.animal;
  const double d = a.discontinuity;
  // From here on coordinates count from the frame's corner, and what reaches beyond the frame is
  // clipped.
  g.SetViewport(s.left, s.top, s.right, s.bottom, true);
  // The band, column by column at the nearest of its phases.
  if (const std::optional<ResponseBand>& band = data.fit.band; band && !band->phase.empty()) {
    g.SetColor(kBand);
    // Entry k of the band stands for phase k / kBandPhases; were that 100, phase 0.254 would use
    // entry 25. The index is held between 0 and the last phase, so upper and lower must be at
    // least as long as phase.
    for (int px = s.left; px <= s.right; ++px) {
      const size_t k = std::min<size_t>(
          static_cast<size_t>(std::max(0.0, std::round(PhaseAt(s, px) * kBandPhases))),
          band->phase.size() - 1);
      g.Line(px - s.left, s.Y(band->upper[k]) - s.top, px - s.left, s.Y(band->lower[k]) - s.top);
    }
  }
  // delta = 0, and the bounds: no next call before the stimulus (phi - 1), nor more than one
  // free cycle after it (phi).
  g.SetColor(kPoint);
  g.SetLineStyle(line::kDotted, 0, line::kThin);
  g.Line(0, s.Y(0) - s.top, s.right - s.left, s.Y(0) - s.top);
  g.SetColor(kBound);
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  // The ends are (0, 0) and (1, 1) for this bound and (0, -1) and (1, 0) for the next. They may
  // lie outside the scale, in which case the viewport cuts the lines at the frame.
  g.Line(0, s.Y(0) - s.top, s.right - s.left, s.Y(1) - s.top);
  g.Line(0, s.Y(-1) - s.top, s.right - s.left, s.Y(0) - s.top);
  g.SetColor(kJump);
  g.Line(s.X(d) - s.left, 0, s.X(d) - s.left, s.bottom - s.top);
  // The line style persists, so without this reset the crosses would be drawn dashed.
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  DrawRows(
      g, s, data, [&](size_t i) { return data.points[i].cycle - 1.0; }, true);
  // Thick over thousands of points, thin over a few so that the band shows.
  g.SetColor(kCurve);
  g.SetLineStyle(line::kSolid, 0, data.points.size() > kMostCrosses ? line::kThick : line::kThin);
  // With d at 1 or more, this side covers the whole phase range and the second one is not drawn.
  DrawSide(g, s, a, 0.0, std::min(d, 1.0), true);
  if (d < 1.0) DrawSide(g, s, a, d, 1.0, false);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  DrawRows(
      g, s, data, [&](size_t i) { return data.points[i].cycle - 1.0; }, false);
  // Leaves the viewport at the whole screen, which the interval and the label of d below need:
  // they use screen coordinates and lie above the panel.
  DrawFrame(g, s, false);
  // d and its interval above the frame.
  g.SetColor(kJump);
  if (const auto& interval = data.fit.discontinuityInterval) {
    const int x1 = s.X(interval->first), x2 = s.X(interval->second), y = s.top - 5;
    g.Line(x1, y, x2, y);
    g.Line(x1, y - 2, x1, y + 2);
    g.Line(x2, y - 2, x2, y + 2);
  }
  Text(g, s.X(d), s.top - 13, "d = " + Number(d, 4), 4, justify::kCentre);
}

void DrawResidualPanel(Surface& g, const FitPlotData& data) {
  const FitPlotScale s = FitResidualScaleFor(data);
  g.SetViewport(s.left, s.top, s.right, s.bottom, true);
  g.SetColor(kPoint);
  g.SetLineStyle(line::kDotted, 0, line::kThin);
  g.Line(0, s.Y(0) - s.top, s.right - s.left, s.Y(0) - s.top);
  g.SetColor(kOutlier);
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  // The limit applies to the size of a residual, so it is drawn on both sides of zero.
  for (const double limit : {data.fit.outlierLimit, -data.fit.outlierLimit}) {
    g.Line(0, s.Y(limit) - s.top, s.right - s.left, s.Y(limit) - s.top);
  }
  g.SetColor(kJump);
  const int xd = s.X(data.animal.discontinuity) - s.left;
  g.Line(xd, 0, xd, s.bottom - s.top);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  const auto residual = [&](size_t i) {
    // A row without a stored residual is placed on the zero line instead of reading past the end.
    return i < data.fit.residuals.size() ? data.fit.residuals[i] : 0.0;
  };
  DrawRows(g, s, data, residual, true);
  DrawRows(g, s, data, residual, false);
  DrawFrame(g, s, true);
}

// Axis titles: the phase under the panels, the response and the residual up their left side.
void DrawAxisTitles(Surface& g) {
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetColor(kInk);
  Text(g, (kMain.x1 + kMain.x2) / 2, kResiduals.y2 + 26,
       std::string("stimulus phase ") + kSmallPhi + " (fraction of the free cycle)", 5, 1);
  // Set directly, because Text always writes horizontally.
  g.SetTextStyle(font::kSmall, font::kUpwards, 5);
  g.SetTextJustify(justify::kCentre, justify::kCentre);
  g.OutTextXY(14, (kMain.y1 + kMain.y2) / 2, std::string(kDelta) + " (fraction of the free cycle)");
  g.OutTextXY(14, (kResiduals.y1 + kResiduals.y2) / 2, "residual");
}

// What the marks mean, in one row under the figure: each mark drawn at (x, y), then its
// name `advance` pixels on.
void DrawLegend(Surface& g) {
  struct Key {
    const char* name;
    int advance;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // surface and position as arguments.
    void (*mark)(Surface& g, int x, int y);
  };
  static const Key kKeys[] = {
      {"measured", 7, [](Surface& g, int x, int y) { g.SetColor(kPoint), Cross(g, x, y); }},
      {"outlier", 7, [](Surface& g, int x, int y) { g.SetColor(kOutlier), g.Circle(x, y, 3); }},
      {"impossible", 7, [](Surface& g, int x, int y) { g.SetColor(kImpossible), Ex(g, x, y); }},
      {"stored response", 14,
       [](Surface& g, int x, int y) {
         g.SetColor(kCurve);
         g.SetLineStyle(line::kSolid, 0, line::kThick);
         g.Line(x - 3, y, x + 9, y);
       }},
      {"95 % band", 14,
       [](Surface& g, int x, int y) {
         g.SetColor(kBand);
         for (int k = -3; k <= 3; ++k) g.Line(x - 3, y + k, x + 9, y + k);
       }},
      {"bounds", 17,
       [](Surface& g, int x, int y) {
         g.SetColor(kBound);
         g.SetLineStyle(line::kDashed, 0, line::kThin);
         g.Line(x - 3, y, x + 12, y);
       }},
      {"d", 6, [](Surface& g, int x, int y) { g.SetColor(kJump), g.Line(x, y - 5, x, y + 5); }},
  };
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  int x = 24;
  for (const Key& key : kKeys) {
    key.mark(g, x, kLegendY);
    // A mark may leave a thick or dashed line behind, while the simpler marks set only their
    // colour and count on a thin solid one.
    g.SetLineStyle(line::kSolid, 0, line::kThin);
    x += key.advance;
    g.SetColor(kInk);
    Text(g, x, kLegendY, key.name);
    // The width is measured after Text has set the font, so it matches the name as drawn; 14
    // pixels then separate it from the next mark.
    x += g.TextWidth(key.name) + 14;
  }
}

// A read-out line in the small stroked font, which has no superscript two: '\xFD' is drawn as
// a smaller 2 raised above the line.
void ReadoutText(Surface& g, int x, int y, const std::string& text) {
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  size_t from = 0;
  // The end position is allowed too: when the text ends in a square, the last piece is empty and
  // the search finds nothing, which ends the loop.
  while (from <= text.size()) {
    const size_t square = text.find(kSquared[0], from);
    // If no square is left, the length is far too large and substr stops at the end of the text.
    // "R\xFD 0.98" is thus drawn as "R", a raised 2 and " 0.98".
    const std::string piece = text.substr(from, square - from);
    g.SetTextStyle(font::kSmall, font::kHorizontal, 4);
    g.OutTextXY(x, y, piece);
    x += g.TextWidth(piece);
    if (square == std::string::npos) break;
    g.SetTextStyle(font::kSmall, font::kHorizontal, 3);
    g.OutTextXY(x + 1, y - 4, "2");
    x += g.TextWidth("2") + 2;
    from = square + 1;
  }
}

void DrawReadout(Surface& g, const FitPlotData& data) {
  // The clipping viewport keeps a long line or a long list out of the legend below.
  g.SetViewport(kReadoutLeft, kMain.y1 - 16, g.GetMaxX(), kLegendY - 12, true);
  int y = 6;
  for (const FitReadoutLine& line : FitReadoutLines(data)) {
    if (!line.text.empty()) {
      g.SetColor(line.colour);
      ReadoutText(g, 0, y, line.text);
    }
    // An empty line is a half-height gap between groups.
    y += line.text.empty() ? 6 : 12;
  }
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
}

std::string Rows(size_t n) {
  return FormatInt(static_cast<long long>(n)) + (n == 1 ? " row" : " rows");
}

std::string Quality(const CurveFit& side) {
  return "RMS " + Number(side.rms, 5) + "   R" + kSquared + " " +
         (side.rSquared ? Number(*side.rSquared, 4) : std::string("undefined"));
}

void SideLines(std::vector<FitReadoutLine>& lines, const CurveFit& side, const char* name,
               const char* letter) {
  // Order 0 stands for a side without a polynomial, so no coefficients or quality figures are read
  // from it.
  if (side.order == 0) {
    lines.push_back({std::string(name) + ": no polynomial, " + Rows(side.rows), kCurve});
    return;
  }
  lines.push_back({std::string(name) + ": order " + FormatInt(side.order) + ", " +
                       Rows(static_cast<size_t>(side.rows)),
                   kCurve});
  // A polynomial of order n has n + 1 coefficients: order 2 with letter "a" lists a0, a1 and a2.
  // The coefficients, and the standard errors if present, must hold that many entries.
  for (int k = 0; k <= side.order; ++k) {
    std::string text = std::string("  ") + letter + std::to_string(k) + "  " +
                       Signed(side.coefficients[static_cast<size_t>(k)], 5);
    if (side.standardErrors) {
      text += "  (SE " + Number((*side.standardErrors)[static_cast<size_t>(k)], 5) + ")";
    }
    lines.push_back({text, kInk});
  }
  lines.push_back({"  " + Quality(side), kInk});
}

// "line 7, line 12" of the first flagged rows, and how many more there are.
void FlaggedLines(std::vector<FitReadoutLine>& lines, const FitPlotData& data,
                  const std::vector<size_t>& rows, const char* one, const char* many,
                  const char* how, int colour) {
  if (rows.empty()) return;
  lines.push_back({FormatInt(static_cast<long long>(rows.size())) + " " +
                       (rows.size() == 1 ? one : many) + " (" + how + "):",
                   colour});
  for (size_t k = 0; k < rows.size() && k < kMostFlagsListed; ++k) {
    const size_t i = rows[k];
    const int line = i < data.lines.size() ? data.lines[i] : 0;
    const double residual = i < data.fit.residuals.size() ? data.fit.residuals[i] : 0.0;
    lines.push_back({"  line " + FormatInt(line) + "   " + Signed(residual, 4), colour});
  }
  // With nine flagged rows, six are listed and the last line reads "and 3 more".
  if (rows.size() > kMostFlagsListed) {
    lines.push_back(
        {"  and " + FormatInt(static_cast<long long>(rows.size() - kMostFlagsListed)) + " more",
         colour});
  }
}

}  // namespace

// Does not clamp: a phase outside 0 to 1 lands outside the frame. In the main panel, 366 pixels
// wide from column 70, phase 0.5 gives 253.
int FitPlotScale::X(double phi) const {
  return left + PixelRound(phi * (right - left));
}

// Screen rows grow downwards, so low lies on the bottom edge and high on the top one. The two must
// differ, or this divides by zero.
int FitPlotScale::Y(double value) const {
  return bottom - PixelRound((value - low) / (high - low) * (bottom - top));
}

// Starting from 0 keeps the zero line inside the panel. Flagged rows do not count, so one wild
// value cannot flatten the curve; DrawRows holds such rows to the edge instead. Values that are
// not finite are passed over.
FitPlotScale FitPlotScaleFor(const FitPlotData& data) {
  double lo = 0, hi = 0;
  const auto hold = [&](double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (size_t i = 0; i < data.points.size(); ++i) {
    if (MarkOf(data.fit, i) == Mark::kKept) hold(data.points[i].cycle - 1.0);
  }
  if (data.fit.band) {
    for (const double v : data.fit.band->lower) hold(v);
    for (const double v : data.fit.band->upper) hold(v);
  }
  // Samples the stored response at 401 phases, 0.0025 apart, so the scale also holds the curve
  // where no point was measured.
  for (int k = 0; k <= 400; ++k) hold(ModelResponse(data.animal, k / 400.0));
  return ScaleOn(kMain, lo, hi);
}

FitPlotScale FitResidualScaleFor(const FitPlotData& data) {
  // The small floor keeps the tick above zero when the limit is 0 and the residuals are too.
  double reach = std::max(data.fit.outlierLimit, 1e-9);
  for (size_t i = 0; i < data.points.size() && i < data.fit.residuals.size(); ++i) {
    if (MarkOf(data.fit, i) == Mark::kKept && std::isfinite(data.fit.residuals[i])) {
      reach = std::max(reach, std::fabs(data.fit.residuals[i]));
    }
  }
  // Only the frame of this scale is kept; the tick and both ends are replaced to make the panel
  // symmetric about zero.
  FitPlotScale s = ScaleOn(kResiduals, -reach, reach);
  s.tick = NiceStep(reach);
  // Adds 5 percent and rounds up to a whole tick: a reach of 0.08 with a tick of 0.1 gives 0.084,
  // so the panel runs from -0.1 to 0.1.
  s.high = std::ceil(reach * 1.05 / s.tick) * s.tick;
  s.low = -s.high;
  return s;
}

std::string FitPlotTitle(const AnimalRecord& animal) {
  return "Animal " + animal.number +
         (animal.intensity.empty() ? std::string() : " (" + animal.intensity + " dB)");
}

// Only builds the text and its colours, from top to bottom; DrawReadout decides on positions.
std::vector<FitReadoutLine> FitReadoutLines(const FitPlotData& data) {
  const AnimalRecord& a = data.animal;
  const ResponseFit& fit = data.fit;
  std::vector<FitReadoutLine> lines;
  lines.push_back(
      {"Free cycle  " + FormatInt(a.cycleLength) + " ms" +
           (data.unperturbedCycles > 0 ? " (median of " + FormatInt(data.unperturbedCycles) + ")"
                                       : std::string(" (given)")),
       kInk});
  lines.push_back({"Discontinuity  " + Number(a.discontinuity, 4) +
                       (fit.discontinuityGiven ? " (given)" : " (fitted)"),
                   kInk});
  // The interval is listed only for a fitted d, whereas DrawMain draws it whenever it is present.
  if (fit.discontinuityInterval && !fit.discontinuityGiven) {
    lines.push_back({"  95 %  " + Number(fit.discontinuityInterval->first, 4) + " to " +
                         Number(fit.discontinuityInterval->second, 4),
                     kJump});
  }
  lines.push_back({"Playbacks  " + FormatInt(static_cast<long long>(data.points.size())) +
                       ", fitted " + FormatInt(fit.keptRows),
                   kInk});
  lines.push_back({"", kInk});
  SideLines(lines, fit.before, "Up to d", "a");
  lines.push_back({"", kInk});
  SideLines(lines, fit.after, "After d", "b");
  lines.push_back({"", kInk});
  lines.push_back({"Fitted rows: RMS " + Number(fit.rms, 5), kCurve});
  if (fit.rmsAdjusted)
    lines.push_back({"  for the parameters " + Number(*fit.rmsAdjusted, 5), kInk});
  lines.push_back({"Outlier limit " + Number(fit.outlierLimit, 5), kOutlier});
  if (fit.resamples > 0) {
    lines.push_back({"Band, SE: " + FormatInt(fit.resamples) + " resamples", kInk});
  }
  lines.push_back({"", kInk});
  // FlaggedLines adds nothing for an empty list, so this line stands in when both are empty.
  if (fit.outliers.empty() && fit.impossible.empty()) {
    lines.push_back({"No outliers", kInk});
  }
  FlaggedLines(lines, data, fit.outliers, "outlier", "outliers",
               fit.outliersKept ? "kept" : "left out", kOutlier);
  FlaggedLines(lines, data, fit.impossible, "impossible row", "impossible rows", "left out",
               kImpossible);
  return lines;
}

void DrawFitPlotScreen(Platform& p, const FitPlotData& data) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  // Must come before ClearDevice, which fills the screen with the current background colour.
  g.SetBackgroundColor(kPaper);
  g.ClearDevice();
  g.SetColor(kInk);
  Text(g, g.GetMaxX() / 2, 14, FitPlotTitle(data.animal), 7, justify::kCentre);
  Text(g, g.GetMaxX() / 2, 32, data.file, 4, justify::kCentre);
  // Each panel sets its own viewport, and the axis titles, read-out and legend each set theirs
  // again, so none of them depends on what the one before left behind.
  DrawMain(g, data);
  DrawResidualPanel(g, data);
  DrawAxisTitles(g);
  DrawReadout(g, data);
  DrawLegend(g);
}

}  // namespace chorvox
