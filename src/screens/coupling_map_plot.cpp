// SPDX-License-Identifier: MIT
#include "screens/coupling_map_plot.h"

#include <algorithm>
#include <string>

namespace chorvox {
namespace {

constexpr const char* kPeriodPhi = "T/\xE7-\xE8";  // T/τ-Φ
constexpr int kLabelSize = 6;

// The plot's frame and its scales: 200 steps across each axis; where the cycles differ, the
// shorter one's axes end after its cycle steps (xoff, yoff pixels from the origin).
struct MapGeometry {
  PlotBox box;
  double xscale = 0, yscale = 0;
  int la = 0, lb = 0;
  int xoff = 0, yoff = 0;
};

MapGeometry MakeMapGeometry(const OscillatorPair& pair, ScreenRect rect) {
  MapGeometry m;
  m.box = SixthsBox(rect);
  m.xscale = m.box.Width() / 200.0;
  m.yscale = m.box.Height() / 200.0;
  m.la = pair[1].cycleSteps;
  m.lb = pair[2].cycleSteps;
  if (m.la != m.lb) {
    const int shorter = std::min(m.la, m.lb);
    m.xoff = PixelRound(shorter * m.xscale);
    m.yoff = PixelRound(shorter * m.yscale);
  }
  return m;
}

// The frame, and guide lines where the shorter cycle ends.
void DrawMapFrame(Surface& g, const MapGeometry& m) {
  const PlotBox& b = m.box;
  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Rectangle(b.left, b.top, b.right, b.bottom);
  if (m.xoff <= 0) return;
  const int verticalStyle = m.la < 199 ? line::kSolid : line::kDotted;
  const int horizontalStyle = m.la < 199 ? line::kDotted : line::kSolid;
  g.SetLineStyle(verticalStyle, 0, line::kThin);
  g.Line(b.left + m.xoff, b.bottom, b.left + m.xoff, b.top);
  g.SetLineStyle(horizontalStyle, 0, line::kThin);
  g.Line(b.left, b.bottom - m.yoff, b.right, b.bottom - m.yoff);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Line(b.left + m.xoff, b.top, b.right, b.bottom - m.yoff);
}

// A's curve as it stands, B's mirrored across the diagonal.
void DrawMapCurves(Surface& g, const OscillatorPair& pair, const MapGeometry& m) {
  const PlotBox& b = m.box;
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  for (int j = 0; j < UsedSteps(pair[1].cycleSteps); ++j) {
    g.PutPixel(b.left + PixelRound(j * m.xscale),
               b.bottom - PixelRound(pair[1].response[static_cast<size_t>(j)] * m.yscale),
               OscillatorColour(1));
  }
  for (int j = 0; j < UsedSteps(pair[2].cycleSteps); ++j) {
    g.PutPixel(b.left + PixelRound(pair[2].response[static_cast<size_t>(j)] * m.xscale),
               b.bottom - PixelRound(j * m.yscale), OscillatorColour(2));
  }
}

// The ticks and their 0 and 1 at both ends of the four axes, the origin first.
void DrawMapAxes(Platform& p, const MapGeometry& m) {
  Surface& g = p.gfx;
  const int left = m.box.left, top = m.box.top, right = m.box.right, bottom = m.box.bottom;
  // Far ends of the axes: the shorter oscillator's axes end with its cycle.
  const int xEndA = m.la < m.lb ? left + m.xoff : right;  // bottom axis
  const int yEndA = m.la < m.lb ? bottom - m.yoff : top;  // right axis
  const int yEndB = m.la > m.lb ? bottom - m.yoff : top;  // left axis
  const int xEndB = m.la > m.lb ? left + m.xoff : right;  // top axis
  const int a = OscillatorColour(1), b = OscillatorColour(2);

  auto tick = [&](int x1, int y1, int x2, int y2) {
    g.SetColor(colour::kWhite);
    g.Line(x1, y1, x2, y2);
  };
  auto number = [&](const char* text, int x, int y, int textColour) {
    g.SetColor(textColour);
    DrawLabel(p, text, x, y, font::kHorizontal, kLabelSize);
  };
  // A's "0" below the origin, B's "0" left of it.
  tick(left, bottom, left, bottom + 5);
  number("0", left, bottom + 15, a);
  tick(left, bottom, left - 5, bottom);
  number("0", left - 15, bottom, b);
  // Bottom axis, far end.
  tick(xEndA, bottom, xEndA, bottom + 5);
  number("1", xEndA, bottom + 15, a);
  // Right axis.
  tick(right, bottom, right + 5, bottom);
  number("0", right + 15, bottom, a);
  tick(right, yEndA, right + 5, yEndA);
  number("1", right + 15, yEndA, a);
  // Left axis, far end.
  tick(left, yEndB, left - 5, yEndB);
  number("1", left - 15, yEndB, b);
  // Top axis.
  tick(left, top, left, top - 5);
  number("0", left, top - 15, b);
  tick(xEndB, top, xEndB, top - 5);
  number("1", xEndB, top - 15, b);
}

// Axis names in the middle of each (possibly shortened) axis: Φ and T/τ-Φ, and the systems'
// names (their intensities when both are the same animal).
void DrawMapLabels(Platform& p, const OscillatorPair& pair, const MapGeometry& m) {
  Surface& g = p.gfx;
  const int left = m.box.left, top = m.box.top, right = m.box.right, bottom = m.box.bottom;
  std::string nameA, nameB;
  if (pair[1].animal.number == pair[2].animal.number) {
    nameA = pair[1].animal.intensity + " dB";
    nameB = pair[2].animal.intensity + " dB";
  } else {
    nameA = "System " + pair[1].animal.number;
    nameB = "System " + pair[2].animal.number;
  }
  const int xFull = left + PixelRound(m.box.Width() / 2.0);
  const int yFull = bottom - PixelRound(m.box.Height() / 2.0);
  const int xShort = left + PixelRound(m.xoff / 2.0);
  const int yShort = bottom - PixelRound(m.yoff / 2.0);
  const int xA = m.la < m.lb ? xShort : xFull;
  const int yA = m.la < m.lb ? yShort : yFull;
  const int xB = m.la > m.lb ? xShort : xFull;
  const int yB = m.la > m.lb ? yShort : yFull;

  g.SetColor(OscillatorColour(1));
  DrawLabel(p, kPhi, xA, bottom + 15, font::kHorizontal, kLabelSize);
  DrawLabel(p, nameA, xA, bottom + 30, font::kHorizontal, kLabelSize);
  DrawLabel(p, kPeriodPhi, right + 15, yA, font::kUpwards, kLabelSize);
  DrawLabel(p, nameA, right + 30, yA, font::kUpwards, kLabelSize);
  g.SetColor(OscillatorColour(2));
  DrawLabel(p, kPeriodPhi, xB, top - 15, font::kHorizontal, kLabelSize);
  DrawLabel(p, nameB, xB, top - 30, font::kHorizontal, kLabelSize);
  DrawLabel(p, kPhi, left - 15, yB, font::kUpwards, kLabelSize);
  DrawLabel(p, nameB, left - 30, yB, font::kUpwards, kLabelSize);
  g.SetColor(colour::kWhite);
}

}  // namespace

void PlotCouplingMap(Platform& p, OscillatorPair pair, ScreenRect rect) {
  UseRect(p, rect);
  const MapGeometry m = MakeMapGeometry(pair, rect);
  DrawMapFrame(p.gfx, m);
  DrawMapCurves(p.gfx, pair, m);
  DrawMapAxes(p, m);
  DrawMapLabels(p, pair, m);
}

}  // namespace chorvox
