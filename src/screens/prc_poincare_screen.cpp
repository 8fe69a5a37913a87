// SPDX-License-Identifier: MIT
#include "screens/prc_poincare_screen.h"

#include <array>

#include "screens/plot_kit.h"
#include "screens/prc_plots.h"

namespace chorvox {

namespace {

// PRC of A, Poincaré map of A, PRC of B, Poincaré map of B; 200 x 200 each.
constexpr std::array<ScreenRect, 4> kPanels{{
    {80, 40, 280, 240},
    {80, 240, 280, 440},
    {360, 40, 560, 240},
    {360, 240, 560, 440},
}};

}  // namespace

void QuitLegend(Platform& p) {
  static constexpr LegendKey kQuit[] = {{"Esc", 5, "Quit", "", 40}};
  DrawKeyStrip(p, kQuit);
}

void DrawPrcPoincareScreen(Platform& p, const OscillatorPair& pair) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetBackgroundColor(colour::kBlack);

  // Black panels in white frames; the blue fill below stops at the frames.
  for (const ScreenRect& r : kPanels) {
    UseRect(g, r);
    g.ClearViewport();
    g.SetColor(colour::kWhite);
    g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  }
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), false);
  g.SetFillStyle(fill::kSolid, colour::kBlue);
  g.FloodFill(1, 1, colour::kWhite);
  QuitLegend(p);
  StatusLine(p, "Phase-Response-Curves and Poincar\x82 Maps", colour::kBlack);

  DrawPoincarePanel(p, pair, 1, kPanels[1]);
  DrawPoincarePanel(p, pair, 2, kPanels[3]);
  DrawPrcPlot(p, pair[1], 1, kPanels[0]);
  DrawPrcPlot(p, pair[2], 2, kPanels[2]);
}

void ShowPrcPoincareScreen(Platform& p, OscillatorPair pair) {
  DrawPrcPoincareScreen(p, pair);
  while (p.device.ReadKey() != key::kEsc) {
  }
}

}  // namespace chorvox
