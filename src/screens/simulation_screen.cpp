// SPDX-License-Identifier: MIT
#include "screens/simulation_screen.h"

#include <string_view>

#include "screens/plot_kit.h"

namespace chorvox {
namespace {

// Makes the panel the viewport, so all coordinates drawn afterwards count from its top left
// corner.
void SetPanel(Surface& g, const SimRect& r) {
  g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
}

constexpr LegendKey kLegend[] = {
    {"Esc", 5, "Quit", "", 40},          {"1", 80, "Anim.A", "on/off", 100},
    {"2", 180, "Anim.B", "on/off", 200}, {"Space", 270, "Coupling", " on/off", 330},
    {"S", 400, "Sound", "on/off", 420},  {"P", 480, "Pause", "on/off", 500},
    {"R", 560, "Restore", "", 580},
};

// The recorder position of the current step count, wrapping a full recorder first.
struct RecorderSpot {
  int row = 0, column = 0;
};

// One column stands for ten steps, and the columns run row by row. With 4 rows of 600 columns,
// step 6150 is cell 615, that is row 1, column 15. The call may reduce layout.recorderSteps and
// wipe the recorder.
RecorderSpot NextRecorderSpot(Platform& p, SimLayout& layout, const RecorderGeometry& geo) {
  const long cells = static_cast<long>(layout.recorderRows) * geo.usableW;
  // With those 2400 cells the recorder is full at step 24000; step 24030 becomes 30 and lands in
  // column 3 of row 0.
  if (layout.recorderSteps / 10.0 >= static_cast<double>(cells)) {
    // The remainder of as many full recorders as have passed: after a long stretch without
    // a call (both animals off) one subtraction would still leave the count past the end.
    layout.recorderSteps =
        cells > 0 ? static_cast<int32_t>(layout.recorderSteps % (10 * cells)) : 0;
    ClearCallRecorder(p, layout);
  }
  long pos = static_cast<long>(Nearest(layout.recorderSteps / 10.0));
  // The last five steps before the wrap round up to the first cell past the end; keep their
  // marks in the last column instead of losing them below the recorder.
  if (pos >= cells && cells > 0) pos = cells - 1;
  // A panel width of 20 or less leaves no usable column; returning the zero spot avoids dividing
  // by zero.
  if (geo.usableW <= 0) return {};
  return {static_cast<int>(pos / geo.usableW), static_cast<int>(pos % geo.usableW)};
}

}  // namespace

// Works out the sizes afresh from the layout on each call. A panel 120 high with 4 rows gives rows
// of 30 and tracks at 10 and 20; a row count below 1 is taken as 1 so that the division stays
// defined.
RecorderGeometry MakeRecorderGeometry(const SimLayout& layout) {
  RecorderGeometry geo;
  const int rows = layout.recorderRows > 0 ? layout.recorderRows : 1;
  geo.rowH = static_cast<int>(Nearest(static_cast<double>(layout.recorderPanel.Height()) / rows));
  // Ten pixels stay free at either side; the recording functions add the left ten back to the
  // column.
  geo.usableW = layout.recorderPanel.Width() - 20;
  geo.trackY[0] = static_cast<int>(Nearest(geo.rowH / 3.0));
  geo.trackY[1] = static_cast<int>(Nearest(2.0 * geo.rowH / 3.0));
  return geo;
}

void BuildSimulationScreen(Platform& p, const SimLayout& layout, const SimAnimals& animals) {
  Surface& g = p.gfx;
  OpenGraphics(p);
  g.ClearDevice();
  g.SetBackgroundColor(colour::kBlack);
  g.SetFillStyle(fill::kSolid, colour::kBlue);
  // No white is on the cleared screen yet, so the fill reaches every pixel; it has to come before
  // the legend and the white frames.
  g.FloodFill(1, 1, colour::kWhite);
  DrawKeyLegend(p);
  SetPanel(g, layout.animalPanel);
  g.SetColor(colour::kWhite);
  g.ClearViewport();
  g.Rectangle(0, 0, layout.animalPanel.Width(), layout.animalPanel.Height());
  DrawAnimal(p, layout.animalX[0], layout.animalY[0], animals[1].colour, false);
  DrawAnimal(p, layout.animalX[1], layout.animalY[1], animals[2].colour, true);
  // The wall sets a viewport of its own, so it follows the figures, which are placed relative to
  // the animal panel. Passing false draws it, as coupling starts switched off.
  DrawCouplingWall(p, layout, false);
  ClearCallRecorder(p, layout);
}

void DrawKeyLegend(Platform& p) {
  DrawKeyStrip(p, kLegend);
}

// The figure facing right; facing left mirrors every x offset about the body centre.
void DrawAnimal(Platform& p, int x, int y, int colour, bool facingLeft) {
  Surface& g = p.gfx;
  const int m = facingLeft ? -1 : 1;
  auto line = [&](int dx1, int dy1, int dx2, int dy2) {
    g.Line(x + m * dx1, y + dy1, x + m * dx2, y + dy2);
  };
  g.SetColor(colour);
  g.Circle(x, y, 10);
  g.Ellipse(x + m * 15, y, 0, 360, 5, 9);
  // An arc cannot be mirrored by the sign of x alone: each angle a becomes 180 - a and start and
  // end swap, so 40 to 320 turns into 220 to 140.
  if (facingLeft) {
    g.Ellipse(x + 25, y, 220, 140, 20, 9);
    g.Ellipse(x + 10, y - 15, 0, 220, 35, 15);
  } else {
    g.Ellipse(x - 25, y, 40, 320, 20, 9);
    g.Ellipse(x - 10, y - 15, 320, 180, 35, 15);
  }
  line(6, 3, 15, 6);
  line(15, 6, 13, 20);
  line(0, 4, 5, 6);
  line(5, 6, 5, 20);
  line(-6, 3, -35, -20);
  line(-35, -20, -60, 20);
  line(-60, 20, -65, 20);
}

void ShowCallIndicator(Platform& p, const SimAnimal& animal, const SimLayout& layout,
                       bool calling) {
  Surface& g = p.gfx;
  SetPanel(g, layout.animalPanel);
  g.SetFillStyle(1, calling ? 12 : 8);
  // The fill spreads until it meets the animal's own colour, so the start point must lie inside
  // the outline and the figure must have been drawn in that same colour.
  g.FloodFill(animal.fillX, animal.fillY, animal.colour);
}

void DrawCouplingWall(Platform& p, const SimLayout& layout, bool couplingOn) {
  Surface& g = p.gfx;
  const SimRect& r = layout.animalPanel;
  // The strip begins five pixels left of the panel's middle: a panel from x 10 to 110 gives 55,
  // hence a viewport from 55 to 65.
  const int cx = static_cast<int>(Nearest((r.x2 - r.x1) / 2.0 + r.x1 - 5));
  // One pixel is left out at top and bottom so that clearing the strip does not cut the panel's
  // frame.
  g.SetViewport(cx, r.y1 + 1, cx + 10, r.y2 - 1, true);
  if (couplingOn) {
    g.ClearViewport();
    return;
  }
  g.SetColor(colour::kLightGrey);
  g.Rectangle(1, 1, 8, r.y2 - r.y1 - 3);
  g.SetFillStyle(fill::kSolid, colour::kLightGrey);
  g.FloodFill(2, 2, colour::kLightGrey);
}

// Wipes the drawing only; the step count in the layout stays as it is and is the caller's to
// change.
void ClearCallRecorder(Platform& p, const SimLayout& layout) {
  Surface& g = p.gfx;
  const RecorderGeometry geo = MakeRecorderGeometry(layout);
  const int w = layout.recorderPanel.Width();
  const int h = layout.recorderPanel.Height();
  SetPanel(g, layout.recorderPanel);
  g.ClearViewport();
  g.SetColor(colour::kWhite);
  g.SetLineStyle(line::kSolid, 0, line::kThick);
  g.Rectangle(0, 0, w, h);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  for (int k = 1; k <= layout.recorderRows - 1; ++k) g.Line(0, k * geo.rowH, w, k * geo.rowH);
}

void RecordCall(Platform& p, int colour, SimLayout& layout, int which) {
  Surface& g = p.gfx;
  const RecorderGeometry geo = MakeRecorderGeometry(layout);
  // Taken before any drawing, because a wrap clears the recorder and would erase a mark already
  // set.
  const RecorderSpot spot = NextRecorderSpot(p, layout, geo);
  SetPanel(g, layout.recorderPanel);
  // The mark is centred on its track: row 1 of height 30, track B at 20 and a mark height of 8
  // start it at y 46. Any value of which other than 2 selects the first track.
  g.MoveTo(spot.column + 10, geo.trackY[static_cast<size_t>(which == 2 ? 1 : 0)] +
                                 geo.rowH * spot.row - layout.markHeight / 2);
  g.SetColor(colour);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.LineRel(0, layout.markHeight);
}

void RecordCouplingSwitch(Platform& p, SimLayout& layout, bool couplingOn) {
  Surface& g = p.gfx;
  const RecorderGeometry geo = MakeRecorderGeometry(layout);
  const RecorderSpot spot = NextRecorderSpot(p, layout, geo);
  SetPanel(g, layout.recorderPanel);
  g.MoveTo(spot.column + 10, geo.rowH * spot.row + 3);
  g.SetColor(couplingOn ? 13 : 7);
  // The stroke spans both tracks and stops three pixels short of either row edge, from 3 to 27 in
  // a row of 30.
  g.LineRel(0, geo.rowH - 6);
}

}  // namespace chorvox
