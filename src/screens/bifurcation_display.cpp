// SPDX-License-Identifier: MIT
#include "screens/bifurcation_display.h"

#include "platform/cp437.h"
#include "platform/text_page.h"
#include "screens/plot_kit.h"
#include "screens/prc_poincare_screen.h"

namespace chorvox {
namespace {

constexpr int kTickSize = 4;
constexpr int kNameSize = 5;

// Fixes DrawLabel's fifth argument at 0 for all labels here. The text must already be code page
// 437, so names with Greek letters go through Cp437 first.
void Label(Platform& p, std::string_view cp437, int x, int y, int size) {
  DrawLabel(p, cp437, x, y, 0, size);
}

}  // namespace

// Leaves a margin of a seventh on each side, in truncating integer division. For 320 x 180: 320 /
// 7 = 45, 180 / 7 = 25, 1920 / 7 = 274 and 1080 / 7 = 154. Width and height must not be negative,
// because they are cast to unsigned.
PlotBox BifurcationFrame(ScreenRect panel) {
  const unsigned w = static_cast<unsigned>(panel.Width());
  const unsigned h = static_cast<unsigned>(panel.Height());
  return {static_cast<int>(w / 7), static_cast<int>(h / 7), static_cast<int>(6 * w / 7),
          static_cast<int>(6 * h / 7)};
}

// Panel 1 stands for both, as their frames are the same size. From x = 45 to 274, 100 columns give
// about 2.29 pixels each. The result stays fractional so that rounding happens per column and does
// not add up.
double DiagramColumnStep(const SweepPlan& plan) {
  const PlotBox f = BifurcationFrame(1);
  return plan.columns > 0 ? static_cast<double>(f.Width()) / plan.columns : 0.0;
}

void DrawBifurcationPanels(Platform& p) {
  Surface& g = p.gfx;
  g.SetBackgroundColor(colour::kBlack);
  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  for (const ScreenRect& r : kBifurcationPanels) {
    // Limits the clearing to this panel and makes the rectangle's coordinates relative to its
    // corner.
    UseRect(g, r);
    g.ClearViewport();
    g.SetLineStyle(line::kSolid, 0, line::kThin);
    g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  }
}

void DrawBifurcationAxes(Platform& p, uint8_t oscillator, int panel, PanelKind kind,
                         double minFactor, double maxFactor) {
  Surface& g = p.gfx;
  const PlotBox f = BifurcationFrame(panel);
  const int x0 = f.left, y0 = f.top, x1 = f.right, y1 = f.bottom;
  const ScreenRect r = BifurcationPanel(panel);
  UseRect(g, r);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.SetColor(colour::kWhite);
  g.Rectangle(x0, y0, x1, y1);

  g.Line(x0 - 3, y0, x0, y0);
  g.Line(x0 - 3, y1, x0, y1);
  g.Line(x0, y1 + 3, x0, y1);
  g.Line(x1, y1 + 3, x1, y1);

  // The line for equal cycle lengths is drawn only when 1 lies strictly inside the range, which
  // also keeps the divisor above zero. For 0.8 to 1.8 on 229 pixels the offset is 0.2 x 229 =
  // 45.8, rounded to 46.
  if (minFactor < 1 && maxFactor > 1) {
    const int xr =
        static_cast<int>(Nearest((1 - minFactor) / ((maxFactor - minFactor) / (x1 - x0))));
    g.Line(x0 + xr, y1 + 3, x0 + xr, y1);
    g.SetColor(colour::kDarkGrey);
    // Stops one pixel short at both ends, so the grey does not overwrite the white frame.
    g.Line(x0 + xr, y0 + 1, x0 + xr, y1 - 1);
    g.SetColor(colour::kWhite);
    Label(p, "1", x0 + xr, y1 + 10, kTickSize);
  }

  g.SetColor(colour::kWhite);
  if (kind == PanelKind::kPhase) {
    Label(p, "0", x0 - 10, y1, kTickSize);
    Label(p, "1", x0 - 10, y0, kTickSize);
  } else {
    const int mid = y0 + (y1 - y0) / 2;
    g.Line(x0 - 3, mid, x0, mid);
    g.SetColor(colour::kDarkGrey);
    g.Line(x0 + 1, mid, x1 - 1, mid);
    g.SetColor(colour::kWhite);
    Label(p, "1", x0 - 10, mid, kTickSize);
    Label(p, "0.5", x0 - 20, y1, kTickSize);
    Label(p, "1.5", x0 - 20, y0, kTickSize);
  }

  const bool isA = oscillator == 1;
  const int titleColour = OscillatorColour(oscillator);
  const char* title = isA ? "Oscillator A" : "Oscillator B";
  const std::string horizontalName = Cp437(isA ? "τB/τA" : "τA/τB");
  // B's axis shows the inverse ratio at the same positions: a range of 0.5 to 2 is labelled 2.00
  // on the left and 0.50 on the right. The mark at 1 fits both, being its own inverse. Neither
  // factor may be 0.
  const double left = isA ? minFactor : 1 / minFactor;
  const double right = isA ? maxFactor : 1 / maxFactor;
  Label(p, FormatReal(left, 4, 2), x0, y1 + 10, kTickSize);
  Label(p, FormatReal(right, 4, 2), x1, y1 + 10, kTickSize);

  g.SetColor(titleColour);
  Label(p, title, x0 + (x1 - x0) / 2, y0 - 10, kNameSize);
  const std::string verticalName = Cp437(kind == PanelKind::kPhase ? "Φ" : "T");
  Label(p, verticalName, x0 - 20, y0 + (y1 - y0) / 2, kNameSize);
  Label(p, horizontalName, x0 + (x1 - x0) / 2, y1 + 15, kNameSize);
}

void OpenBifurcationScreen(Platform& p, PanelAxes top, PanelAxes bottom, double minFactor,
                           double maxFactor) {
  OpenGraphics(p);
  p.gfx.SetFillStyle(fill::kSolid, colour::kBlue);
  // Filled before the panels exist, so their white frames cannot stop the blue;
  // DrawBifurcationPanels then clears its two areas out of it.
  p.gfx.FloodFill(1, 1, colour::kWhite);
  QuitLegend(p);
  StatusLine(p, "Please wait", colour::kBlack);
  DrawBifurcationPanels(p);
  // The bottom panel has to come second: callers find the viewport and colour as the last axes
  // call left them.
  DrawBifurcationAxes(p, top.oscillator, 1, top.kind, minFactor, maxFactor);
  DrawBifurcationAxes(p, bottom.oscillator, 2, bottom.kind, minFactor, maxFactor);
}

}  // namespace chorvox
