/*
 * Lets the user pick a cycle length of B from the two diagrams with a vertical cursor line and
 * draws the coupling map or the two Poincaré maps for it. SelectWithCursor runs the key loop: a
 * column becomes a factor of A's cycle length, and Enter hands that factor to the view being
 * shown. Each view builds its oscillators afresh through SelectionPair, so nothing computed is
 * kept between key presses. What lies under the cursor is remembered only in the pixel colours, so
 * both panels must be drawn before the loop starts.
 */
#include "bifurcation/diagram_cursor.h"

#include <algorithm>
#include <optional>

#include "bifurcation/bifurcation_display.h"
#include "coupling/coupling_map_plot.h"
#include "platform/graphics_helpers.h"
#include "prc/prc_plots.h"

namespace chorvox {
namespace {

constexpr ScreenRect kCouplingMapArea{370, 100, 620, 350};
constexpr ScreenRect kPoincareAreaA{400, 30, 600, 230};
constexpr ScreenRect kPoincareAreaB{400, 250, 600, 450};
// Spans both Poincaré maps and the gap between them, so that one erase removes the pair.
constexpr ScreenRect kPoincareErased{400, 30, 600, 450};

constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;

// Each mode has its own colour for a pixel on a reference line, so that drawing the cursor doesn't
// lose the line: 8 becomes 4 under the cursor, and erasing turns 4 back into 8, while a plain 0
// becomes 12 and then 0 again.
struct ModeColours {
  int plain;
  int overReference;
};

ModeColours ColoursOf(CursorMode mode) {
  switch (mode) {
    case CursorMode::kErase:
      return {0, 8};
    case CursorMode::kCursor:
      return {12, 4};
    case CursorMode::kMark:
      return {13, 5};
  }
  return {0, 8};
}

void ShowView(Platform& p, int view, const AnimalPair& animals, double factor) {
  if (view == kCouplingMapView) {
    ShowCouplingMapFor(p, animals, factor);
  } else {
    ShowPoincareMapsFor(p, animals, factor);
  }
}

void ShowPoincareMap(Platform& p, const OscillatorPair& pair, int oscillator, ScreenRect r) {
  Surface& g = p.gfx;
  g.SetColor(15);
  g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
  g.ClearViewport();
  g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  DrawPoincarePanel(p, pair, oscillator, r);
}

}  // namespace

OscillatorPair SelectionPair(const AnimalPair& animals, double factor) {
  OscillatorPair pair;
  // AnimalPair counts from 0 and OscillatorPair from 1. The letters replace the record numbers in
  // these copies only.
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  pair[1].animal.number.assign(1, 'A');
  pair[2].animal.number.assign(1, 'B');
  // B's own cycle length plays no part: A at 1000 ms and a factor of 1.25 give B 1250 ms. The
  // clamp comes before the cast because converting a double outside the 16-bit range is undefined.
  const double cycle =
      std::clamp(static_cast<double>(Nearest(animals[0].cycleLength * factor)), 0.0, 65535.0);
  pair[2].animal.cycleLength = static_cast<uint16_t>(cycle);
  // Comes last, since the tables depend on the cycle lengths set above.
  BuildResponseTables(pair);
  return pair;
}

void DrawDiagramCursor(Platform& p, uint16_t column, CursorMode mode) {
  Surface& g = p.gfx;
  const BifurcationFrameBox f = BifurcationFrame(1);
  const ModeColours colours = ColoursOf(mode);
  const int x = f.x0 + column;
  // Runs over the rows strictly inside the frame, 153 up to 26, so the horizontal frame lines
  // aren't touched.
  for (int i = 1; i <= f.y1 - f.y0 - 1; ++i) {
    const int y = f.y1 - i;
    for (const ScreenRect& r : kBifurcationPanels) {
      // Discards keys that arrive during the slow pixel loop, so that a held cursor key doesn't
      // leave moves queued up.
      if (p.device.KeyPressed()) p.device.ReadKey();
      g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
      const int pixel = g.GetPixel(x, y);
      // Pixels of these colours are left alone in every mode, so the cursor passes behind them and
      // needs no repair afterwards.
      if (pixel == 11 || pixel == 14 || pixel == 15) continue;
      if (pixel == 4 || pixel == 5 || pixel == 8) {
        g.PutPixel(x, y, colours.overReference);
      } else {
        g.PutPixel(x, y, colours.plain);
      }
    }
  }
}

void ShowCouplingMapFor(Platform& p, AnimalPair animals, double factor) {
  Surface& g = p.gfx;
  const ScreenRect r = kCouplingMapArea;
  g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
  g.ClearViewport();
  g.SetColor(15);
  g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  const OscillatorPair pair = SelectionPair(animals, factor);
  PlotCouplingMap(p, pair, r);
}

void ShowPoincareMapsFor(Platform& p, AnimalPair animals, double factor) {
  const OscillatorPair pair = SelectionPair(animals, factor);
  ShowPoincareMap(p, pair, 1, kPoincareAreaA);
  ShowPoincareMap(p, pair, 2, kPoincareAreaB);
}

void EraseSelectionView(Platform& p, int view) {
  Surface& g = p.gfx;
  const ScreenRect r = view == kCouplingMapView ? kCouplingMapArea : kPoincareErased;
  g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
  // Clearing comes first because anything drawn in colour 15 inside the view would stop the flood
  // fill, which then colours the emptied area.
  g.ClearViewport();
  g.SetFillStyle(1, 1);
  g.FloodFill(1, 1, 15);
}

void ChangeDiagramLegend(Platform& p) {
  Surface& g = p.gfx;
  g.SetViewport(0, 0, 639, 20, true);
  g.ClearViewport();
  KeyStripBackground(p);
  KeyNameStyle(p);
  g.OutTextXY(5, 7, "Esc");
  g.OutTextXY(80, 7, "C");
  KeyMeaningStyle(p);
  g.OutTextXY(40, 12, "Quit");
  g.OutTextXY(100, 12, "Change Diagram");
}

void SelectWithCursor(Platform& p, AnimalPair animals, double minFactor, double maxFactor) {
  ChangeDiagramLegend(p);
  StatusLine(p, "Select with cursor keys and <Enter>", 0);

  const BifurcationFrameBox f = BifurcationFrame(1);
  const uint16_t w = static_cast<uint16_t>(f.x1 - f.x0);
  uint16_t cursor = w / 2;
  // The column whose cursor line the next move must erase; empty right after Enter, so that the
  // mark stays when the cursor moves on.
  std::optional<uint16_t> previous = cursor;
  std::optional<uint16_t> chosen;
  double chosenFactor = 0;
  int view = kCouplingMapView;
  // The factor per pixel column: 0.5 to 1.5 over 229 columns gives about 0.00437, and the starting
  // column 114 gives about 0.998.
  const double q = (maxFactor - minFactor) / w;
  double factor = minFactor + cursor * q;

  DrawDiagramCursor(p, cursor, CursorMode::kCursor);
  for (;;) {
    int key = p.device.ReadKey();
    // Extended keys arrive as a 0 followed by their scan code, so a second read is needed.
    if (key == 0) {
      key = p.device.ReadKey();
      bool moved = true;
      switch (key) {
        case scan::kLeft:
          if (cursor > 0) --cursor;
          break;
        case scan::kRight:
          if (cursor < w) ++cursor;
          break;
        case scan::kCtrlLeft:
          // Tested before subtracting, because the unsigned column would wrap below 0; from column
          // 14 the jump ends at 0.
          cursor = cursor >= 20 ? static_cast<uint16_t>(cursor - 20) : 0;
          break;
        case scan::kCtrlRight:
          cursor = cursor + 20 < w ? static_cast<uint16_t>(cursor + 20) : w;
          break;
        default:
          moved = false;
      }
      if (moved) {
        if (previous) DrawDiagramCursor(p, *previous, CursorMode::kErase);
        factor = minFactor + cursor * q;
        DrawDiagramCursor(p, cursor, CursorMode::kCursor);
        previous = cursor;
      }
    }
    if ((key == 'c' || key == 'C') && chosen) {
      EraseSelectionView(p, view);
      // The old view is erased before this line switches between 1 and 2. The new one uses
      // chosenFactor, since the cursor may have moved since Enter.
      view = 3 - view;
      ShowView(p, view, animals, chosenFactor);
    }
    if (key == kKeyEnter) {
      // Only one column is marked at a time, so the earlier mark goes before the new one is drawn.
      if (chosen) DrawDiagramCursor(p, *chosen, CursorMode::kErase);
      DrawDiagramCursor(p, cursor, CursorMode::kMark);
      chosen = cursor;
      ShowView(p, view, animals, factor);
      chosenFactor = factor;
      previous.reset();
    }
    if (key == kKeyEsc) return;
  }
}

}  // namespace chorvox
