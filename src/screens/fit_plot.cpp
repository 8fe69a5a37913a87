// SPDX-License-Identifier: MIT
#include "screens/fit_plot.h"

#include <algorithm>
#include <cmath>

#include "platform/text_page.h"
#include "screens/plot_kit.h"

namespace chorvox {

namespace {

// Colours of the picture: the animal's curve as oscillator A's, the measured points as B's.
constexpr int kCurveColour = 14;
constexpr int kPointColour = 11;
constexpr int kOutlierColour = 12;
constexpr int kJumpColour = 10;
constexpr int kCubicColour = 7;

// The plot on the left, the read-out on the right, between the title and the status line.
constexpr int kTitleBottom = 44;
constexpr int kReadoutLeft = 432;
constexpr int kStatusTop = 460;
constexpr ScreenRect kFrame{72, 92, 408, 404};
constexpr int kMostOutliersListed = 6;

constexpr const char* kDelta = "\xEB";
constexpr const char* kSquared = "\xFD";

// Width 0: no padding.
std::string Number(double value, int decimals) {
  return FormatReal(value, 0, decimals);
}

std::string Signed(double value, int decimals) {
  std::string text = Number(value, decimals);
  if (value >= 0) text.insert(text.begin(), '+');
  return text;
}

double LineX(const FitPlotScale& s, int px) {
  return static_cast<double>(px - s.left) / (s.right - s.left);
}

void Label(Platform& p, const std::string& text, int x, int y, int size = 5) {
  DrawLabel(p, text, x, y, 0, size);
}

// One side of the response as a polyline over its phases, or its bare cubic as dots.
void DrawSide(Platform& p, const FitPlotScale& s, const std::array<double, 4>& c, bool before,
              double d, bool clamped) {
  Surface& g = p.gfx;
  const double from = before ? 0.0 : d;
  const double to = before ? d : 1.0;
  const auto value = [&](double phi) {
    return clamped ? SideResponse(c, before, phi) : CubicResponse(c, phi);
  };
  std::vector<std::pair<int, int>> trace;
  trace.emplace_back(s.X(from), s.Y(value(from)));
  for (int px = s.X(from) + 1; px < s.X(to); ++px) {
    trace.emplace_back(px, s.Y(value(LineX(s, px))));
  }
  trace.emplace_back(s.X(to), s.Y(value(to)));
  g.SetColor(clamped ? kCurveColour : kCubicColour);
  if (!clamped) {
    for (size_t k = 0; k < trace.size(); k += 3) {
      g.PutPixel(trace[k].first - s.left, trace[k].second - s.top, kCubicColour);
    }
    return;
  }
  for (size_t k = 1; k < trace.size(); ++k) {
    g.Line(trace[k - 1].first - s.left, trace[k - 1].second - s.top, trace[k].first - s.left,
           trace[k].second - s.top);
  }
}

void DrawAxes(Platform& p, const FitPlotScale& s) {
  Surface& g = p.gfx;
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetLineStyle(0, 0, 1);
  g.SetColor(15);
  g.Rectangle(s.left, s.top, s.right, s.bottom);
  for (int k = 0; k <= 4; ++k) {
    const double phi = k / 4.0;
    const int x = s.X(phi);
    g.SetColor(15);
    g.Line(x, s.bottom, x, s.bottom + 5);
    Label(p, k == 0 ? "0" : k == 4 ? "1" : Number(phi, 2), x, s.bottom + 13);
  }
  const int decimals = StepDecimals(s.tick);
  // A range of whole ticks; never more than a screen's worth, whatever the values.
  const double count = (s.high - s.low) / s.tick;
  const int ticks =
      std::isfinite(count) ? static_cast<int>(std::clamp(std::round(count), 0.0, 40.0)) : 0;
  for (int k = 0; k <= ticks; ++k) {
    const double delta = s.low + k * s.tick;
    const int y = s.Y(delta);
    g.SetColor(15);
    g.Line(s.left - 5, y, s.left, y);
    Label(p, std::fabs(delta) < s.tick / 1e6 ? "0" : Number(delta, decimals), s.left - 25, y);
  }
  const int mx = s.X(0.5);
  const int my = s.top + (s.bottom - s.top) / 2;
  g.SetColor(kCurveColour);
  Label(p, kPhi, mx, s.bottom + 30, 6);
  Label(p, kDelta, s.left - 55, my, 6);
}

// The measured points as crosses; the outliers as larger diagonal crosses in a circle.
void DrawPoints(Platform& p, const FitPlotScale& s, const FitPlotData& data) {
  Surface& g = p.gfx;
  std::vector<bool> outlier(data.points.size(), false);
  for (const size_t i : data.fit.outliers) {
    if (i < outlier.size()) outlier[i] = true;
  }
  for (size_t i = 0; i < data.points.size(); ++i) {
    const int x = s.X(data.points[i].phase) - s.left;
    const int y = s.Y(data.points[i].cycle - 1.0) - s.top;
    if (outlier[i]) {
      g.SetColor(kOutlierColour);
      g.Line(x - 3, y - 3, x + 3, y + 3);
      g.Line(x - 3, y + 3, x + 3, y - 3);
      g.Circle(x, y, 6);
    } else {
      g.SetColor(kPointColour);
      g.Line(x - 2, y, x + 2, y);
      g.Line(x, y - 2, x, y + 2);
    }
  }
}

void DrawPlot(Platform& p, const FitPlotData& data) {
  Surface& g = p.gfx;
  const FitPlotScale s = FitPlotScaleFor(data);
  const AnimalRecord& a = data.animal;
  const double d = a.discontinuity;
  DrawAxes(p, s);

  g.SetColor(kJumpColour);
  Label(p, "d = " + Number(d, 4), s.X(d), s.top - 10);

  g.SetViewport(s.left, s.top, s.right, s.bottom, true);
  g.SetColor(15);
  g.Line(0, s.Y(0) - s.top, s.right - s.left, s.Y(0) - s.top);
  g.SetColor(kJumpColour);
  g.SetLineStyle(3, 0, 1);
  g.Line(s.X(d) - s.left, 0, s.X(d) - s.left, s.bottom - s.top);
  g.SetLineStyle(0, 0, 1);
  DrawSide(p, s, a.prcBefore, true, d, false);
  DrawSide(p, s, a.prcAfter, false, d, false);
  DrawSide(p, s, a.prcBefore, true, d, true);
  DrawSide(p, s, a.prcAfter, false, d, true);
  DrawPoints(p, s, data);
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
}

// What the marks mean, in one row above the plot.
void DrawLegend(Platform& p) {
  Surface& g = p.gfx;
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  const int y = 62;
  g.SetTextStyle(2, 0, 4);
  g.SetTextJustify(0, 1);
  int x = 20;
  const auto text = [&](const char* t) {
    g.SetColor(15);
    g.OutTextXY(x, y, t);
    x += g.TextWidth(t) + 16;
  };
  g.SetColor(kPointColour);
  g.Line(x - 2, y, x + 2, y);
  g.Line(x, y - 2, x, y + 2);
  x += 8;
  text("measured");
  g.SetColor(kOutlierColour);
  g.Line(x - 3, y - 3, x + 3, y + 3);
  g.Line(x - 3, y + 3, x + 3, y - 3);
  x += 8;
  text("outlier");
  g.SetColor(kCurveColour);
  g.Line(x - 4, y, x + 8, y);
  x += 14;
  text("model");
  for (int k = 0; k < 4; ++k) g.PutPixel(x - 4 + 3 * k, y, kCubicColour);
  x += 12;
  text("cubic");
  g.SetColor(kJumpColour);
  g.Line(x, y - 5, x, y + 5);
  x += 6;
  text("discontinuity");
}

// A read-out line in the small stroked font, which has no superscript two: '\xFD' is drawn as
// a smaller 2 raised above the line.
void ReadoutText(Surface& g, int x, int y, const std::string& text) {
  g.SetTextJustify(0, 1);
  size_t from = 0;
  while (from <= text.size()) {
    const size_t square = text.find(kSquared[0], from);
    const std::string piece = text.substr(from, square - from);
    g.SetTextStyle(2, 0, 4);
    g.OutTextXY(x, y, piece);
    x += g.TextWidth(piece);
    if (square == std::string::npos) break;
    g.SetTextStyle(2, 0, 3);
    g.OutTextXY(x + 1, y - 4, "2");
    x += g.TextWidth("2") + 2;
    from = square + 1;
  }
}

void DrawReadout(Platform& p, const FitPlotData& data) {
  Surface& g = p.gfx;
  g.SetViewport(kReadoutLeft, kTitleBottom + 1, g.GetMaxX(), kStatusTop - 1, true);
  int y = 14;
  for (const FitReadoutLine& line : FitReadoutLines(data)) {
    if (!line.text.empty()) {
      g.SetColor(line.colour);
      ReadoutText(g, 10, y, line.text);
    }
    y += line.text.empty() ? 7 : 13;
  }
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
}

std::string SideQuality(const CurveFit& side) {
  return "RMS " + Number(side.rms, 5) + "   R" + kSquared + " " +
         (side.rSquared ? Number(*side.rSquared, 4) : std::string("undefined"));
}

std::string Rows(int n) {
  return FormatInt(n) + (n == 1 ? " row" : " rows");
}

}  // namespace

int FitPlotScale::X(double phi) const {
  return left + PixelRound(phi * (right - left));
}

int FitPlotScale::Y(double delta) const {
  return bottom - PixelRound((delta - low) / (high - low) * (bottom - top));
}

FitPlotScale FitPlotScaleFor(const FitPlotData& data) {
  FitPlotScale s;
  s.left = kFrame.x1;
  s.top = kFrame.y1;
  s.right = kFrame.x2;
  s.bottom = kFrame.y2;
  // The range holds 0, every point and the model's curve; the bare cubics may leave it.
  double lo = 0, hi = 0;
  for (const PlaybackPoint& point : data.points) {
    if (!std::isfinite(point.cycle)) continue;
    lo = std::min(lo, point.cycle - 1.0);
    hi = std::max(hi, point.cycle - 1.0);
  }
  for (int k = 0; k <= 400; ++k) {
    const double delta = ModelResponse(data.animal, k / 400.0);
    if (!std::isfinite(delta)) continue;
    lo = std::min(lo, delta);
    hi = std::max(hi, delta);
  }
  const double span = std::max(hi - lo, 0.02);
  lo -= 0.04 * span;
  hi += 0.04 * span;
  s.tick = NiceStep((hi - lo) / 8);
  s.low = std::floor(lo / s.tick) * s.tick;
  s.high = std::ceil(hi / s.tick) * s.tick;
  return s;
}

std::vector<FitReadoutLine> FitReadoutLines(const FitPlotData& data) {
  const AnimalRecord& a = data.animal;
  const ResponseFit& fit = data.fit;
  std::vector<FitReadoutLine> lines;
  const auto add = [&](std::string text, int colour = 15) {
    lines.push_back({std::move(text), colour});
  };
  add("Free cycle  " + FormatInt(a.cycleLength) + " ms" +
      (data.unperturbedCycles > 0 ? " (median of " + FormatInt(data.unperturbedCycles) + ")"
                                  : std::string(" (given)")));
  add("Discontinuity  " + Number(a.discontinuity, 4) +
      (data.discontinuityChosen ? " (fitted)" : " (given)"));
  add("Playbacks  " + FormatInt(static_cast<long long>(data.points.size())));
  add("");
  add("Up to d: " + Rows(fit.before.rows), kCurveColour);
  for (size_t k = 0; k < 4; ++k) {
    add("  a" + std::to_string(k) + "  " + Signed(a.prcBefore[k], 5));
  }
  add("  " + SideQuality(fit.before));
  add("");
  add("After d: " + Rows(fit.after.rows), kCurveColour);
  for (size_t k = 0; k < 4; ++k) {
    add("  b" + std::to_string(k) + "  " + Signed(a.prcAfter[k], 5));
  }
  add("  " + SideQuality(fit.after));
  add("");
  add("All rows: RMS " + Number(fit.rms, 5), kCurveColour);
  const size_t outliers = fit.outliers.size();
  add(outliers == 0 ? std::string("No residual above 3 RMS")
                    : FormatInt(static_cast<long long>(outliers)) +
                          (outliers == 1 ? " residual" : " residuals") + " above 3 RMS:",
      outliers == 0 ? 15 : kOutlierColour);
  for (size_t k = 0; k < outliers && k < static_cast<size_t>(kMostOutliersListed); ++k) {
    const size_t i = fit.outliers[k];
    const int line = i < data.lines.size() ? data.lines[i] : 0;
    const double residual = i < fit.residuals.size() ? fit.residuals[i] : 0.0;
    add("  line " + FormatInt(line) + "   " + Signed(residual, 4), kOutlierColour);
  }
  if (outliers > static_cast<size_t>(kMostOutliersListed)) {
    add("  and " + FormatInt(static_cast<long long>(outliers - kMostOutliersListed)) + " more",
        kOutlierColour);
  }
  return lines;
}

void DrawFitPlotScreen(Platform& p, const FitPlotData& data) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetColor(15);
  g.SetLineStyle(0, 0, 1);
  g.Line(0, kTitleBottom, g.GetMaxX(), kTitleBottom);
  g.Line(kReadoutLeft - 1, kTitleBottom, kReadoutLeft - 1, kStatusTop - 1);
  const AnimalRecord& a = data.animal;
  Label(p, "Tier " + a.number + " (" + a.intensity + " dB)", g.GetMaxX() / 2, kTitleBottom / 2, 8);
  DrawLegend(p);
  DrawPlot(p, data);
  DrawReadout(p, data);
  StatusLine(p, "Response-Curve Fit of Playback Data", 0);
}

}  // namespace chorvox
