// SPDX-License-Identifier: MIT
#include "screens/calls_plot.h"

#include <algorithm>
#include <cmath>

#include "platform/text_page.h"
#include "screens/plot_kit.h"

namespace chorvox {
namespace {

// The plot's left edge and width come from the header because whoever fills
// CallsPlotChannel::columns needs the same numbers. Column k is drawn at pixel kLeft + k, so 552
// columns run from 64 to 616; changing the width here alone would part the envelope from the time
// axis.
constexpr int kLeft = kCallsPlotLeft;
constexpr int kRight = kLeft + kCallsPlotColumns;
constexpr int kTop = 40;
constexpr int kBottom = 424;  // of the lowest panel; the time axis below it
constexpr int kPanelGap = 12;
constexpr int kThresholdColour = colour::kLightRed;
constexpr int kCallColour = colour::kLightGreen;

// Channels 1 and 2 have colours of their own and any other number gets light magenta, so the
// caption's channel number tells the rest apart.
int ChannelColour(int channel) {
  return channel == 1 ? colour::kYellow : channel == 2 ? colour::kLightCyan : colour::kLightMagenta;
}

// One channel's panel: its level range and where levels and times land.
struct Panel {
  int top = 0, bottom = 0;
  double lowDb = 0, highDb = 0, tickDb = 10;
  double fromMs = 0, toMs = 1;
  // Screen rows grow downwards, so the level's share of the range is taken off the bottom: with
  // rows 40 to 424 and a range of -60 to 0 dB, -30 dB lands at 424 - 192 = 232. highDb must lie
  // above lowDb.
  int Y(double db) const {
    return bottom - PixelRound((db - lowDb) / (highDb - lowDb) * (bottom - top));
  }
  // Nothing is clamped: a time outside the span lands outside the frame, and the caller has to cut
  // it off.
  int X(double ms) const {
    return kLeft + PixelRound((ms - fromMs) / (toMs - fromMs) * kCallsPlotColumns);
  }
};

Panel PanelFor(const CallsPlotData& data, const CallsPlotChannel& c, int top, int bottom) {
  Panel p;
  p.top = top;
  p.bottom = bottom;
  p.fromMs = data.fromMs;
  // An empty or reversed span becomes 1 ms long, which keeps X from dividing by zero.
  p.toMs = data.toMs > data.fromMs ? data.toMs : data.fromMs + 1;
  // Starting from the threshold keeps its line inside the range, even when every column is empty.
  double lo = c.thresholdDb, hi = c.thresholdDb;
  for (const auto& column : c.columns) {
    if (!column) continue;
    lo = std::min(lo, column->first);
    hi = std::max(hi, column->second);
  }
  // A margin of 3 dB on both sides, but at least 10 dB in all, so that a flat envelope still has a
  // scale. With a threshold of -40, no levels and a lower kLowestLevelDb, lo is -43 and hi is -33,
  // not -37.
  lo = std::max(lo - 3, kLowestLevelDb);
  hi = std::max(hi + 3, lo + 10);
  p.tickDb = NiceStep((hi - lo) / 4);
  // Both ends move outwards to whole ticks, so the frame's edges carry labels: with a tick of 5,
  // -43 to -33 becomes -45 to -30.
  p.lowDb = std::floor(lo / p.tickDb) * p.tickDb;
  p.highDb = std::ceil(hi / p.tickDb) * p.tickDb;
  return p;
}

void DrawPanel(Platform& p, const Panel& panel, const CallsPlotChannel& c, bool timeLabels) {
  Surface& g = p.gfx;
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetColor(colour::kWhite);
  g.Rectangle(kLeft, panel.top, kRight, panel.bottom);
  const int decimals = StepDecimals(panel.tickDb);
  // The small allowance keeps the topmost tick when repeated addition overshoots highDb by a
  // rounding error.
  for (double db = panel.lowDb; db <= panel.highDb + panel.tickDb / 1e6; db += panel.tickDb) {
    const int y = panel.Y(db);
    g.SetColor(colour::kWhite);
    g.Line(kLeft - 4, y, kLeft, y);
    DrawLabel(p, PlotNumber(db, decimals), kLeft - 22, y, font::kHorizontal, 4);
  }
  const double spanS = (panel.toMs - panel.fromMs) / 1000;
  const double tickS = NiceStep(spanS / 8);
  const int timeDecimals = StepDecimals(tickS);
  // Begins at the first whole tick in the span: from 2300 ms with ticks of 0.5 s, 4.6 rounds up to
  // 5, which is 2.5 s. The 1e-9 keeps a start that lies on a tick from slipping to the next one.
  for (double s = std::ceil(panel.fromMs / 1000 / tickS - 1e-9) * tickS;
       s * 1000 <= panel.toMs + 1e-6; s += tickS) {
    const int x = panel.X(s * 1000);
    g.SetColor(colour::kWhite);
    g.Line(x, panel.bottom, x, panel.bottom + 4);
    if (timeLabels)
      DrawLabel(p, PlotNumber(s, timeDecimals), x, panel.bottom + 12, font::kHorizontal, 4);
  }

  g.SetViewport(kLeft + 1, panel.top + 1, kRight - 1, panel.bottom - 1, true);
  // Inside this viewport coordinates count from its own corner, one pixel in from the frame, so
  // screen positions must be shifted before drawing.
  const auto local = [&](int x, int y) { return std::make_pair(x - kLeft - 1, y - panel.top - 1); };
  g.SetColor(ChannelColour(c.channel));
  for (size_t k = 0; k < c.columns.size(); ++k) {
    if (!c.columns[k]) continue;
    const auto [x1, y1] = local(kLeft + static_cast<int>(k), panel.Y(c.columns[k]->first));
    const auto [x2, y2] = local(kLeft + static_cast<int>(k), panel.Y(c.columns[k]->second));
    g.Line(x1, y1, x2, y2);
  }
  g.SetColor(kThresholdColour);
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  const auto [tx1, ty] = local(kLeft, panel.Y(c.thresholdDb));
  const auto [tx2, ty2] = local(kRight, panel.Y(c.thresholdDb));
  g.Line(tx1, ty, tx2, ty2);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetColor(kCallColour);
  for (const DetectedCall& call : c.calls) {
    // Only calls wholly outside the span are dropped; one that reaches over an edge is cut to the
    // frame below.
    if (call.offsetMs < panel.fromMs || call.onsetMs >= panel.toMs) continue;
    const auto [x1, y] = local(std::max(kLeft, panel.X(call.onsetMs)), panel.bottom - 4);
    const auto [x2, y2] = local(std::min(kRight, panel.X(call.offsetMs)), panel.bottom - 4);
    for (int dy = 0; dy < 3; ++dy) g.Line(x1, y + dy, x2, y2 + dy);
    // The upright mark stands for an onset, so a call that began before the span gets a bar
    // without it.
    if (call.onsetMs >= panel.fromMs) g.Line(x1, y - 6, x1, y + 2);
  }
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetColor(ChannelColour(c.channel));
  g.SetTextStyle(font::kSmall, font::kHorizontal, 4);
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  // Counts onsets within the span, its end excluded, so a call reaching in from before is drawn
  // but not counted here.
  const size_t shown = static_cast<size_t>(
      std::count_if(c.calls.begin(), c.calls.end(), [&](const DetectedCall& call) {
        return call.onsetMs >= panel.fromMs && call.onsetMs < panel.toMs;
      }));
  g.OutTextXY(kLeft + 6, panel.top + 8,
              "Channel " + FormatInt(c.channel) + ": " + FormatInt(static_cast<long long>(shown)) +
                  (shown == 1 ? " call" : " calls") + ", threshold " +
                  PlotNumber(c.thresholdDb, 1) + " dB");
}

// What the marks mean, in one row under the title.
void DrawLegend(Surface& g) {
  LegendRow row(g, kLeft, 30);
  const int x = row.X(), y = row.Y();
  g.SetColor(colour::kYellow);
  g.Line(x, y - 4, x, y + 4);
  g.Line(x + 2, y - 2, x + 2, y + 3);
  row.Skip(8);
  row.Text("envelope (dB)");
  g.SetColor(kThresholdColour);
  g.SetLineStyle(line::kDashed, 0, line::kThin);
  g.Line(row.X(), y, row.X() + 14, y);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  row.Skip(20);
  row.Text("threshold");
  g.SetColor(kCallColour);
  for (int dy = 0; dy < 3; ++dy) g.Line(row.X(), y - 1 + dy, row.X() + 14, y - 1 + dy);
  row.Skip(20);
  row.Text("call found");
}

}  // namespace

void DrawCallsPlotScreen(Platform& p, const CallsPlotData& data) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetColor(colour::kWhite);
  DrawLabel(p, data.title, g.GetMaxX() / 2, 12, font::kHorizontal, 6);
  DrawLegend(g);
  // At least 1, so that the height never divides by zero without channels; the loop's second test
  // then draws no panel. Channels beyond kMostPlotChannels are left out. Two channels give panels
  // of (384 - 12) / 2 = 186 rows, at 40 to 226 and 238 to 424.
  const int n = std::clamp(static_cast<int>(data.channels.size()), 1, kMostPlotChannels);
  const int height = (kBottom - kTop - (n - 1) * kPanelGap) / n;
  for (int k = 0; k < n && k < static_cast<int>(data.channels.size()); ++k) {
    const int top = kTop + k * (height + kPanelGap);
    const CallsPlotChannel& c = data.channels[static_cast<size_t>(k)];
    DrawPanel(p, PanelFor(data, c, top, top + height), c, k == n - 1);
  }
  g.SetColor(colour::kWhite);
  DrawLabel(p, "time (s)", (kLeft + kRight) / 2, kBottom + 26, font::kHorizontal, 4);
  StatusLine(p, "Call Detection: Envelope, Threshold and Calls", colour::kBlack);
}

}  // namespace chorvox
