// SPDX-License-Identifier: MIT
#include "screens/compare_plot.h"

#include <algorithm>
#include <cmath>

#include "platform/text_page.h"
#include "screens/plot_kit.h"

namespace chorvox {
namespace {

constexpr int kRecordingColour = colour::kLightCyan;
constexpr int kModelColour = colour::kYellow;
constexpr int kTop = 70, kBottom = 360;
// One left edge for each panel, giving frames from 60 to 300 and 370 to 610. The 70 pixels between
// them hold the right panel's tick labels.
constexpr std::array<int, 2> kLeft{60, 370};
constexpr int kWidth = 240;

// A bin's calls in percent of the summary's count, so recordings and models with different numbers
// of calls compare directly: 5 of 40 gives 12.5. Without calls it is 0 instead of a division by
// zero. The caller must keep bin within the histogram.
double Share(const PhaseSummary& s, size_t bin) {
  return s.count > 0 ? 100.0 * s.histogram[bin] / s.count : 0.0;
}

std::string SummaryText(const char* what, const PhaseSummary& s) {
  return std::string(what) + kPhi + " " + PlotNumber(s.meanPhase, 3) + "  R " +
         PlotNumber(s.vectorStrength, 3) + "  n " + FormatInt(s.count);
}

// Finds a common scale for both summaries first, then draws the axes on the full screen, the data
// in a viewport inside the frame, and the captions on the full screen again, as they lie below the
// frame.
void DrawPanel(Platform& p, const PhasePanel& panel, int left) {
  Surface& g = p.gfx;
  const int right = left + kWidth;
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetColor(colour::kWhite);
  DrawLabel(p, panel.title, (left + right) / 2, kTop - 14, font::kHorizontal, 5);
  g.Rectangle(left, kTop, right, kBottom);
  // The two histograms may differ in their number of bins, so the loop runs to the longer one and
  // checks each before reading it.
  const size_t bins = std::max(panel.recording.histogram.size(), panel.model.histogram.size());
  // The scale reaches at least 10 %, which also gives an empty panel a usable axis.
  double most = 10;
  for (size_t b = 0; b < bins; ++b) {
    if (b < panel.recording.histogram.size()) most = std::max(most, Share(panel.recording, b));
    if (b < panel.model.histogram.size()) most = std::max(most, Share(panel.model, b));
  }
  const double tick = NiceStep(most / 5);
  // Rounded up to a whole tick, so the frame's top edge is labelled: a highest share of 32 with
  // ticks of 10 gives 40.
  const double top = std::ceil(most / tick) * tick;
  const auto y = [&](double share) { return kBottom - PixelRound(share / top * (kBottom - kTop)); };
  const auto x = [&](double phase) { return left + PixelRound(phase * kWidth); };
  for (double s = 0; s <= top + tick / 1e6; s += tick) {
    g.SetColor(colour::kWhite);
    g.Line(left - 4, y(s), left, y(s));
    DrawLabel(p, PlotNumber(s, StepDecimals(tick)), left - 20, y(s), font::kHorizontal, 4);
  }
  for (int k = 0; k <= 4; ++k) {
    g.SetColor(colour::kWhite);
    g.Line(x(k / 4.0), kBottom, x(k / 4.0), kBottom + 4);
    DrawLabel(p,
              k == 0   ? "0"
              : k == 4 ? "1"
                       : PlotNumber(k / 4.0, 2),
              x(k / 4.0), kBottom + 12, font::kHorizontal, 4);
  }
  DrawLabel(p, kPhi, (left + right) / 2, kBottom + 26, font::kHorizontal, 6);
  // The recording as filled bars, the model as the outline of its bars over them.
  g.SetViewport(left + 1, kTop + 1, right - 1, kBottom - 1, true);
  // lx and ly turn screen positions into the viewport's own, which start one pixel inside the
  // frame.
  const auto lx = [&](double phase) { return x(phase) - left - 1; };
  const auto ly = [&](double share) { return y(share) - kTop - 1; };
  const PhaseSummary& rec = panel.recording;
  g.SetColor(kRecordingColour);
  for (size_t b = 0; b < rec.histogram.size(); ++b) {
    const double from = static_cast<double>(b) / rec.histogram.size();
    const double to = static_cast<double>(b + 1) / rec.histogram.size();
    if (rec.histogram[b] == 0) continue;
    // Leaves the pixel column at each bin's edge free, which separates the bars: with 20 bins of
    // 12 pixels, 11 are filled.
    for (int px = lx(from) + 1; px < lx(to); ++px) g.Line(px, ly(Share(rec, b)), px, ly(0));
  }
  const PhaseSummary& model = panel.model;
  g.SetColor(kModelColour);
  // The outline starts on the base line, and each bin adds a riser from the previous height and
  // then its top. The line after the loop brings it back down at phase 1.
  int lastY = ly(0);
  for (size_t b = 0; b < model.histogram.size(); ++b) {
    const int bx1 = lx(static_cast<double>(b) / model.histogram.size());
    const int bx2 = lx(static_cast<double>(b + 1) / model.histogram.size());
    const int by = ly(Share(model, b));
    g.Line(bx1, lastY, bx1, by);
    g.Line(bx1, by, bx2, by);
    lastY = by;
  }
  g.Line(lx(1), lastY, lx(1), ly(0));
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  for (const auto& [summary, c] :
       {std::pair{&rec, kRecordingColour}, std::pair{&model, kModelColour}}) {
    // Without calls there is no mean phase to mark, though the caption below still appears with n
    // 0.
    if (summary->count == 0) continue;
    g.SetColor(c);
    g.Line(lx(summary->meanPhase), ly(top), lx(summary->meanPhase), ly(0));
  }
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetTextStyle(font::kSmall, font::kHorizontal, 4);
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  g.SetColor(kRecordingColour);
  g.OutTextXY(left, kBottom + 42, SummaryText("recording ", rec));
  g.SetColor(kModelColour);
  g.OutTextXY(left, kBottom + 56, SummaryText("model     ", model));
}

void DrawLegend(Surface& g) {
  LegendRow row(g, kLeft[0], 36);
  const int y = row.Y();
  g.SetColor(kRecordingColour);
  for (int px = row.X(); px < row.X() + 10; ++px) g.Line(px, y - 4, px, y + 4);
  row.Skip(16);
  row.Text("recording");
  g.SetColor(kModelColour);
  g.Rectangle(row.X(), y - 4, row.X() + 10, y + 4);
  row.Skip(16);
  row.Text("model");
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  // White, because the dashed line marks a mean in either colour.
  g.SetColor(colour::kWhite);
  g.Line(row.X() + 4, y - 5, row.X() + 4, y + 5);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  row.Skip(12);
  row.Text("mean phase");
  row.Text("(share of calls in %)");
}

}  // namespace

void DrawComparePlotScreen(Platform& p, const ComparePlotData& data) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetColor(colour::kWhite);
  DrawLabel(p, data.title, g.GetMaxX() / 2, 14, font::kHorizontal, 6);
  DrawLegend(g);
  // k picks both the panel and its left edge, so the two arrays must keep the same length.
  for (size_t k = 0; k < data.panels.size(); ++k) DrawPanel(p, data.panels[k], kLeft[k]);
  g.SetColor(colour::kWhite);
  DrawLabel(p, data.verdict, g.GetMaxX() / 2, 445, font::kHorizontal, 5);
  StatusLine(p, "Chorus Compare: Recorded Duet and Model", colour::kBlack);
}

}  // namespace chorvox
