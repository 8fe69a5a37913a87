// SPDX-License-Identifier: MIT
#include "screens/diagram_cursor.h"

#include <algorithm>
#include <optional>

#include "screens/bifurcation_display.h"
#include "screens/coupling_map_plot.h"
#include "screens/plot_kit.h"
#include "screens/prc_plots.h"

namespace chorvox {
namespace {

// Lets the user pick a column of a bifurcation diagram and shows the view that belongs to the
// factor at that column. A key loop holds the state: the cursor column, the column still to be
// erased, the marked column with its factor, and the current view. The cursor is drawn pixel by
// pixel according to the colour already there, so it can be erased without a saved background.
// Each view builds a fresh oscillator pair from the animals and the factor and draws it in a fixed
// rectangle.
constexpr ScreenRect kCouplingMapArea{370, 100, 620, 350};
constexpr ScreenRect kPoincareAreaA{400, 30, 600, 230};
constexpr ScreenRect kPoincareAreaB{400, 250, 600, 450};
constexpr ScreenRect kPoincareErased{400, 30, 600, 450};

// The overReference values 8, 4 and 5 are also the ones DrawDiagramCursor tests for. A pixel of
// colour 8 that the cursor turned into 4 is thus recognised later and set back to 8 by an erase; a
// new value here must be added to that test.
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

void ShowView(Platform& p, SelectionView view, const AnimalPair& animals, double factor) {
  if (view == SelectionView::kCouplingMap) {
    ShowCouplingMapFor(p, animals, factor);
  } else {
    ShowPoincareMapsFor(p, animals, factor);
  }
}

void ShowPoincareMap(Platform& p, const OscillatorPair& pair, int oscillator, ScreenRect r) {
  Surface& g = p.gfx;
  g.SetColor(colour::kWhite);
  UseRect(g, r);
  g.ClearViewport();
  g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  DrawPoincarePanel(p, pair, oscillator, r);
}

}  // namespace

OscillatorPair SelectionPair(const AnimalPair& animals, double factor) {
  OscillatorPair pair;
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  pair[1].animal.number.assign(1, 'A');
  pair[2].animal.number.assign(1, 'B');
  // B's own cycle length is ignored. The product is clamped while still a double, because
  // converting an out-of-range double to uint16_t is undefined: 500 times 1.2 gives 600, but 40000
  // times 2 is held at 65535.
  const double cycle =
      std::clamp(static_cast<double>(Nearest(animals[0].cycleLength * factor)), 0.0, 65535.0);
  pair[2].animal.cycleLength = static_cast<uint16_t>(cycle);
  BuildResponseTables(pair);
  return pair;
}

void DrawDiagramCursor(Platform& p, uint16_t column, CursorMode mode) {
  Surface& g = p.gfx;
  const PlotBox f = BifurcationFrame(1);
  const ModeColours colours = ColoursOf(mode);
  const int x = f.left + column;
  // Runs from bottom - 1 up to top + 1, so the frame's own top and bottom rows are not touched.
  for (int i = 1; i <= f.bottom - f.top - 1; ++i) {
    const int y = f.bottom - i;
    for (const ScreenRect& r : kBifurcationPanels) {
      if (p.device.KeyPressed()) p.device.ReadKey();
      UseRect(g, r);
      const int pixel = g.GetPixel(x, y);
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
  UseRect(g, r);
  g.ClearViewport();
  g.SetColor(colour::kWhite);
  g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
  const OscillatorPair pair = SelectionPair(animals, factor);
  PlotCouplingMap(p, pair, r);
}

void ShowPoincareMapsFor(Platform& p, AnimalPair animals, double factor) {
  const OscillatorPair pair = SelectionPair(animals, factor);
  ShowPoincareMap(p, pair, 1, kPoincareAreaA);
  ShowPoincareMap(p, pair, 2, kPoincareAreaB);
}

void EraseSelectionView(Platform& p, SelectionView view) {
  Surface& g = p.gfx;
  // One rectangle spans both Poincaré maps and the 20 rows between them, so a single clear and
  // fill removes the two.
  const ScreenRect r = view == SelectionView::kCouplingMap ? kCouplingMapArea : kPoincareErased;
  UseRect(g, r);
  g.ClearViewport();
  g.SetFillStyle(fill::kSolid, colour::kBlue);
  g.FloodFill(1, 1, colour::kWhite);
}

void ChangeDiagramLegend(Platform& p) {
  Surface& g = p.gfx;
  g.SetViewport(0, 0, 639, 20, true);
  g.ClearViewport();
  static constexpr LegendKey kKeys[] = {{"Esc", 5, "Quit", "", 40},
                                        {"C", 80, "Change Diagram", "", 100}};
  DrawKeyStrip(p, kKeys);
}

void SelectWithCursor(Platform& p, AnimalPair animals, double minFactor, double maxFactor) {
  ChangeDiagramLegend(p);
  StatusLine(p, "Select with cursor keys and <Enter>", colour::kBlack);

  const PlotBox f = BifurcationFrame(1);
  const uint16_t w = static_cast<uint16_t>(f.right - f.left);
  uint16_t cursor = w / 2;
  // The column to erase at the next move; empty when the line there is a mark that must stay.
  std::optional<uint16_t> previous = cursor;
  std::optional<uint16_t> chosen;
  double chosenFactor = 0;
  SelectionView view = SelectionView::kCouplingMap;
  // Factor per column: column 0 gives minFactor and column w gives maxFactor. From 0.5 to 1.5 over
  // 200 columns, a step is 0.005 and the start column 100 gives 1.0.
  const double q = (maxFactor - minFactor) / w;
  double factor = minFactor + cursor * q;

  DrawDiagramCursor(p, cursor, CursorMode::kCursor);
  for (;;) {
    int key = p.device.ReadKey();
    // An extended key arrives as 0 followed by its scan code, so it takes a second read.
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
          // The column is unsigned, so it is compared before subtracting: from column 15 the jump
          // goes to 0 instead of wrapping round.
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
    // Nothing is shown before the first Enter, so C needs a chosen column. It redraws with
    // chosenFactor, as the cursor may have moved on since.
    if ((key == 'c' || key == 'C') && chosen) {
      EraseSelectionView(p, view);
      view = OtherView(view);
      ShowView(p, view, animals, chosenFactor);
    }
    if (key == key::kEnter) {
      // The old mark goes before the new one is drawn, so pressing Enter twice on one column still
      // leaves it marked.
      if (chosen) DrawDiagramCursor(p, *chosen, CursorMode::kErase);
      DrawDiagramCursor(p, cursor, CursorMode::kMark);
      chosen = cursor;
      ShowView(p, view, animals, factor);
      chosenFactor = factor;
      previous.reset();
    }
    if (key == key::kEsc) return;
  }
}

}  // namespace chorvox
