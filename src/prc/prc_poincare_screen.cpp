#include "prc/prc_poincare_screen.h"

#include <array>

#include "platform/graphics_helpers.h"
#include "prc/prc_plots.h"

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
  Surface& g = p.gfx;
  KeyStripBackground(p);
  KeyNameStyle(p);
  g.OutTextXY(5, 7, "Esc");
  KeyMeaningStyle(p);
  g.OutTextXY(40, 12, "Quit");
}

void DrawPrcPoincareScreen(Platform& p, const OscillatorPair& pair) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetBackgroundColor(0);

  // Black panels in white frames; the blue fill below stops at the frames.
  for (const ScreenRect& r : kPanels) {
    g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
    g.ClearViewport();
    g.SetColor(15);
    g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  }
  g.SetViewport(0, 0, g.GetMaxX(), g.GetMaxY(), false);
  g.SetFillStyle(1, 1);
  g.FloodFill(1, 1, 15);
  QuitLegend(p);
  StatusLine(p, "Phase-Response-Curves and Poincar\x82 Maps", 0);

  DrawPoincarePanel(p, pair, 1, kPanels[1]);
  DrawPoincarePanel(p, pair, 2, kPanels[3]);
  DrawPrcPlot(p, pair[1], 1, kPanels[0]);
  DrawPrcPlot(p, pair[2], 2, kPanels[2]);
}

void ShowPrcPoincareScreen(Platform& p, OscillatorPair pair) {
  DrawPrcPoincareScreen(p, pair);
  while (p.device.ReadKey() != 27) {
  }
}

}  // namespace chorvox
