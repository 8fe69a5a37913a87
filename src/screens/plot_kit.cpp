// SPDX-License-Identifier: MIT
#include "screens/plot_kit.h"

namespace chorvox {

// Supplies the shared drawing pieces of the graphics screens: plot frames, axis steps, labels, the
// status line and key strips. The drawing helpers set the text style and justification they need
// before writing, and leave them set afterwards. The strips are filled by flood fill, so their red
// border must be drawn first.
PlotBox SixthsBox(int w, int h, int topSixths) {
  return {PixelRound(w / 6.0), PixelRound(topSixths * h / 6.0), PixelRound(5.0 * w / 6.0),
          PixelRound(5.0 * h / 6.0)};
}

// Needs a positive rough, because of the logarithm. For 0.03 the power is 0.01 and the first
// multiple that suffices is 5, giving 0.05; 7 passes them all and gives 10.
double NiceStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    // The slack keeps a value that rounding left just above a multiple from jumping to the next
    // one.
    if (rough <= m * power * (1 + 1e-9)) return m * power;
  }
  return 10 * power;
}

int StepDecimals(double step) {
  int decimals = 0;
  // Adds decimals until the scaled step is whole: 0.25 gives 2. The limit of 6 ends the loop for
  // steps such as 1/3.
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  return decimals;
}

void OpenGraphics(Platform& p) {
  p.gfx.Open();
  p.gfx.SetBackgroundColor(colour::kBlack);
}

void CloseGraphics(Platform& p) {
  p.gfx.Close();
}

void DrawLabel(Platform& p, std::string_view text, int x, int y, int direction, int size) {
  p.gfx.SetTextStyle(font::kSmall, direction, size);
  p.gfx.SetTextJustify(justify::kCentre, justify::kCentre);
  p.gfx.OutTextXY(x, y, text);
}

void StatusLine(Platform& p, std::string_view text, int textColour) {
  Surface& g = p.gfx;
  g.SetViewport(0, 460, 639, 479, true);
  g.ClearViewport();
  g.SetColor(colour::kRed);
  g.Line(0, 0, 639, 0);
  g.SetFillStyle(fill::kSolid, colour::kCyan);
  g.FloodFill(1, 1, colour::kRed);
  g.SetTextStyle(font::kBitmap, font::kHorizontal, 1);
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  g.SetColor(textColour);
  g.OutTextXY(20, 10, text);
}

void LegendRow::Text(std::string_view cp437) {
  g_.SetTextStyle(font::kSmall, font::kHorizontal, 4);
  g_.SetTextJustify(justify::kLeft, justify::kCentre);
  g_.SetColor(colour::kWhite);
  g_.OutTextXY(x_, y_, cp437);
  // The width is measured with the style set above, so the next entry starts 18 pixels after this
  // text.
  x_ += g_.TextWidth(cp437) + 18;
}

void DrawKeyStrip(Platform& p, std::span<const LegendKey> keys) {
  Surface& g = p.gfx;
  g.SetColor(colour::kRed);
  g.Line(0, 20, 639, 20);
  g.SetFillStyle(fill::kSolid, colour::kLightGrey);
  g.FloodFill(1, 1, colour::kRed);
  g.SetColor(colour::kRed);
  g.SetTextStyle(font::kStroked, font::kHorizontal, 1);
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  for (const LegendKey& k : keys) g.OutTextXY(k.keyX, 7, k.key);
  g.SetColor(colour::kBlack);
  g.SetTextStyle(font::kBitmap, font::kHorizontal, 1);
  g.SetTextJustify(justify::kLeft, justify::kCentre);
  for (const LegendKey& k : keys) {
    if (k.lower.empty()) {
      g.OutTextXY(k.textX, 12, k.upper);
    } else {
      g.OutTextXY(k.textX, 6, k.upper);
      g.OutTextXY(k.textX, 15, k.lower);
    }
  }
}

}  // namespace chorvox
