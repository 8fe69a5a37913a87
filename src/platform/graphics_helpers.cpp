/*
 * Small drawing routines over the platform's surface. Each sets the state it needs and leaves it
 * set, so later drawing inherits it. DrawLabel sets no colour and draws in the current one.
 */
#include "platform/graphics_helpers.h"

namespace chorvox {

void OpenGraphics(Platform& p) {
  p.gfx.Open();
  p.gfx.SetBackgroundColor(0);
}

void CloseGraphics(Platform& p) { p.gfx.Close(); }

void DrawLabel(Platform& p, std::string_view text, int x, int y, int direction, int size) {
  p.gfx.SetTextStyle(2, direction, size);
  p.gfx.SetTextJustify(1, 1);
  p.gfx.OutTextXY(x, y, text);
}

void StatusLine(Platform& p, std::string_view text, int colour) {
  Surface& g = p.gfx;
  g.SetViewport(0, 460, 639, 479, true);
  g.ClearViewport();
  g.SetColor(4);
  g.Line(0, 0, 639, 0);
  g.SetFillStyle(1, 3);
  // The fill spreads from (1, 1) until it meets colour 4, so the line in that colour must be drawn
  // first.
  g.FloodFill(1, 1, 4);
  g.SetTextStyle(0, 0, 1);
  g.SetTextJustify(0, 1);
  g.SetColor(colour);
  g.OutTextXY(20, 10, text);
}

void KeyStripBackground(Platform& p) {
  Surface& g = p.gfx;
  g.SetColor(4);
  g.Line(0, 20, 639, 20);
  g.SetFillStyle(1, 7);
  // Row 20, drawn above in colour 4, is what stops this fill.
  g.FloodFill(1, 1, 4);
}

void KeyNameStyle(Platform& p) {
  p.gfx.SetColor(4);
  p.gfx.SetTextStyle(1, 0, 1);
  p.gfx.SetTextJustify(0, 1);
}

void KeyMeaningStyle(Platform& p) {
  p.gfx.SetColor(0);
  p.gfx.SetTextStyle(0, 0, 1);
  p.gfx.SetTextJustify(0, 1);
}

}  // namespace chorvox
