// SPDX-License-Identifier: MIT
#include "screens/live_panels.h"

#include <algorithm>
#include <string_view>

#include "computations/poincare.h"
#include "screens/plot_kit.h"

namespace chorvox {
namespace {

// Draws stimuli into the live panels while a simulation runs. OnStimulus takes each new event,
// repaints the mark it replaces in duller colours and then draws the new one, keeping the last
// events in the caller's LiveTrace. Nothing is erased: marks are lines laid over panels that
// DrawLivePcmPanel or DrawLivePrcPanels must have drawn beforehand. Panel and marker code share
// the geometry helpers, so a mark redrawn with the same animals and events hits the same pixels.
struct Point {
  int x = 0, y = 0;
};

// A phase past the table's end reads entry kMaxPhaseSteps - 1 instead of running out of range.
uint16_t ResponseAt(const SimAnimal& a, uint16_t s) {
  return a.response[std::min<size_t>(s, kMaxPhaseSteps - 1)];
}

// The coupling map's plot box inside the live panel and its step scales.
struct PcmGeometry {
  PlotBox box;
  double sx = 0, sy = 0;
  int X(int v) const { return box.left + static_cast<int>(Nearest(v * sx)); }
  int Y(int v) const { return box.bottom - static_cast<int>(Nearest(v * sy)); }
};

PcmGeometry MakePcmGeometry(const SimAnimals& animals) {
  PcmGeometry geo;
  geo.box = SixthsBox(kLivePcmRect);
  // The longer cycle scales both axes, and the floor of 1 avoids dividing by zero. The 330 x 330
  // panel has a 220-pixel box from 55 to 275, so cycles of 200 and 220 steps give 1 pixel per step
  // and phase 110 falls at x = 165.
  const int m = std::max<int>(std::max(animals[1].cycleSteps, animals[2].cycleSteps), 1);
  geo.sx = static_cast<double>(geo.box.Width()) / m;
  geo.sy = static_cast<double>(geo.box.Height()) / m;
  return geo;
}

void DrawLine(Surface& g, Point a, Point b) {
  g.Line(a.x, a.y, b.x, b.y);
}

// Pixels of one phase step in a live panel of an animal with `cycleSteps` steps.
double PanelStepScale(const PrcPanelBox& panel, int cycleSteps) {
  return static_cast<double>(panel.size) / std::max(cycleSteps, 1);
}
int PanelPixels(double q, int v) {
  return static_cast<int>(Nearest(v * q));
}

const ScreenRect& PrcRect(int who) {
  return kLivePrcRects[static_cast<size_t>(who == 2 ? 1 : 0)];
}

constexpr std::string_view kPhiPrime = "\xE8'";

}  // namespace

void OnStimulus(Platform& p, LiveTrace& trace, SimulationMode mode, const SimAnimals& animals,
                const StimulusEvent& event) {
  if (mode == SimulationMode::kCouplingMap) {
    // The old step is dimmed before the trace shifts, since afterwards its start is lost. While
    // previous.who is 0 there is no step yet, only the first stem, which keeps its colour.
    if (trace.previous.who != 0) DrawPcmTraceStep(p, animals, trace.previous, trace.current, false);
    trace.previous = trace.current;
    trace.current = event;
    DrawPcmTraceStep(p, animals, trace.previous, trace.current, true);
  } else if (mode == SimulationMode::kPrcPoincare) {
    if (trace.current.who != 0) {
      // firstMark is still passed as set here, and it outranks draw = false, so the very first
      // marker keeps its own colour. Clearing the flag only afterwards lets later markers turn
      // grey.
      DrawPrcPoincareMarker(p, animals, trace.current.phase, trace.current.who, false,
                            trace.firstMark);
      trace.firstMark = false;
    }
    trace.current = event;
    DrawPrcPoincareMarker(p, animals, event.phase, event.who, true, trace.firstMark);
  }
}

void DrawLivePcmPanel(Platform& p, OscillatorPair pair) {
  Surface& g = p.gfx;
  // The pair is a by-value copy, so these letters replace the numbers for this plot only and the
  // caller's animals stay unchanged.
  pair[1].animal.number.assign(1, 'A');
  pair[2].animal.number.assign(1, 'B');
  UseRect(g, kLivePcmRect);
  g.ClearViewport();
  g.SetColor(colour::kWhite);
  g.Rectangle(0, 0, kLivePcmRect.x2 - kLivePcmRect.x1, kLivePcmRect.y2 - kLivePcmRect.y1);
  PlotCouplingMap(p, pair, kLivePcmRect);
}

// A's phase runs along x and B's along y, so A's response curve is (c, ra(c)) and B's is (rb(c),
// c). A stimulus to A therefore gives a vertical stem and one to B a horizontal stem. Any other
// current.who draws nothing.
void DrawPcmTraceStep(Platform& p, const SimAnimals& animals, const StimulusEvent& previous,
                      const StimulusEvent& current, bool draw) {
  Surface& g = p.gfx;
  UseRect(g, kLivePcmRect);
  const PcmGeometry geo = MakePcmGeometry(animals);
  const int b = previous.who, a = previous.phase;
  const int d = current.who, c = current.phase;
  const SimAnimal& A = animals[1];
  const SimAnimal& B = animals[2];
  if (d != 1 && d != 2) return;

  if (b == 0) {  // the first stimulus since the trace was reset: a stem only
    g.SetColor(colour::kLightMagenta);
    if (d == 1) {
      g.MoveTo(geo.X(c), geo.box.bottom);
      g.LineRel(0, -static_cast<int>(Nearest(ResponseAt(A, static_cast<uint16_t>(c)) * geo.sy)));
    } else {
      g.Line(geo.X(ResponseAt(B, static_cast<uint16_t>(c))), geo.Y(c), geo.box.left, geo.Y(c));
    }
    return;
  }

  // Only the stem's colour tells new from old: light red, then dark grey. The connection is light
  // grey in both passes.
  const int stem = draw ? 12 : 8;
  const int connection = 7;
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  const auto ra = [&](int s) { return static_cast<int>(ResponseAt(A, static_cast<uint16_t>(s))); };
  const auto rb = [&](int s) { return static_cast<int>(ResponseAt(B, static_cast<uint16_t>(s))); };

  // The stimulated animal has changed, so the previous phase a belongs to the other axis. The stem
  // runs from the axis to the response at c, and the connection goes on along the same line to a.
  if (b != d) {
    Point p1, p2, p3;
    bool closes;
    if (d == 1) {
      p1 = {geo.X(c), geo.box.bottom};
      p2 = {geo.X(c), geo.Y(ra(c))};
      p3 = {geo.X(c), geo.Y(a)};
      closes = p2.y == p3.y;
    } else {
      p1 = {geo.box.left, geo.Y(c)};
      p2 = {geo.X(rb(c)), geo.Y(c)};
      p3 = {geo.X(a), geo.Y(c)};
      closes = p2.x == p3.x;
    }
    g.SetColor(stem);
    DrawLine(g, p1, p2);
    // For a new step the connection is drawn only where a lies beyond the stem's tip. Otherwise p3
    // falls on the stem and grey would cover part of the red. An older step draws it regardless.
    if (!draw || p2.x < p3.x || p2.y > p3.y) {
      g.SetColor(connection);
      DrawLine(g, p2, p3);
    }
    // The test compares pixels, not steps: the response ends on the row or column of the other
    // animal's phase.
    if (closes) {
      g.SetColor(colour::kLightGreen);
      g.Circle(p2.x, p2.y, 5);
    }
    return;
  }

  // The same animal was hit twice, so the path leads back to the previous stem's tip. For A with a
  // = 50, c = 80, ra(50) = 180 and ra(80) = 200, it runs in steps (80, 0), (80, 200), (80, 180),
  // (50, 180).
  Point p1, p2, p3, p4;
  if (d == 1) {
    p1 = {geo.X(c), geo.box.bottom};
    p2 = {geo.X(c), geo.Y(ra(c))};
    p3 = {geo.X(c), geo.Y(ra(a))};
    p4 = {geo.X(a), geo.Y(ra(a))};
  } else {
    p1 = {geo.box.left, geo.Y(c)};
    p2 = {geo.X(rb(c)), geo.Y(c)};
    p3 = {geo.X(rb(a)), geo.Y(c)};
    p4 = {geo.X(rb(a)), geo.Y(a)};
  }
  g.SetColor(stem);
  DrawLine(g, p1, p2);
  g.SetColor(connection);
  DrawLine(g, p2, p3);
  g.SetColor(colour::kLightGrey);
  DrawLine(g, p3, p4);
}

void DrawLivePrcPanels(Platform& p, const OscillatorPair& pair) {
  Surface& g = p.gfx;
  for (int k = 1; k <= 2; ++k) {
    const ScreenRect& r = PrcRect(k);
    UseRect(g, r);
    g.ClearViewport();
    g.SetColor(colour::kWhite);
    g.Rectangle(0, 0, r.x2 - r.x1, r.y2 - r.y1);
    DrawPrcPoincarePanel(p, pair, k, r);
  }
}

PrcPanelBox PrcPanelGeometry(ScreenRect rect) {
  PrcPanelBox panel;
  // Two squares are stacked with 30 rows free above and below. For 190 x 330 the size is 135, the
  // box (35, 30)-(170, 300) and the middle row 97.
  panel.size = (rect.Height() - 60) / 2;
  const int left = rect.Width() - 20 - panel.size;
  const int top = 30;
  panel.box = {left, top, left + panel.size, top + 2 * panel.size};
  panel.middle = top + panel.size / 2;
  return panel;
}

void DrawPrcPoincarePanel(Platform& p, const OscillatorPair& pair, int k, ScreenRect rect) {
  Surface& g = p.gfx;
  const int colour = OscillatorColour(k);
  const int steps = pair[k].cycleSteps;
  const PrcPanelBox panel = PrcPanelGeometry(rect);
  const double q = PanelStepScale(panel, steps);
  const int L = panel.box.left, Y0 = panel.box.top, S = panel.size, Ym = panel.middle,
            B = panel.box.bottom;

  UseRect(g, rect);
  g.SetColor(colour::kWhite);
  g.Rectangle(L, Y0, L + S, B);
  g.SetLineStyle(line::kSolid, 0, line::kThick);
  g.Line(L - 3, Y0 + S, L + S, Y0 + S);
  g.SetLineStyle(line::kSolid, 0, line::kThin);
  g.Line(L - 3, Ym, L + S, Ym);
  g.Line(L, B, L + S, B - S);
  g.Line(L - 3, Y0, L, Y0);
  g.Line(L - 3, B, L, B);
  g.Line(L, Y0 - 3, L, Y0);
  g.Line(L + S, Y0 - 3, L + S, Y0);
  g.Line(L + S, B + 3, L + S, B);
  g.Line(L, B + 3, L, B);

  g.SetColor(colour);
  struct Label {
    std::string_view text;
    int x, y, size;
  };
  const Label labels[] = {
      {"1", L - 10, Ym, 4},
      {"1.5", L - 20, Y0, 4},
      {"0.5", L - 20, Y0 + S - 10, 4},
      {"1", L - 20, Y0 + S + 5, 4},
      {"0", L - 20, B, 4},
      {"0", L, Y0 - 10, 4},
      {"0", L, B + 10, 4},
      {"1", L + S, Y0 - 10, 4},
      {"1", L + S, B + 10, 4},
      {kPhi, L + S / 2, Y0 - 10, 5},
      {kPhi, L + S / 2, B + 10, 5},
      {"T", L - 20, Ym, 5},
      {kPhiPrime, L - 20, B - S / 2, 5},
  };
  for (const Label& l : labels) DrawLabel(p, l.text, l.x, l.y, 0, l.size);

  // Step 0 is left out, and a cycle of one step or less plots nothing. The upper pixel is the
  // deviation from the middle row, the lower one the next phase above the bottom; both use q, so
  // half a cycle of deviation reaches the upper square's edge.
  for (int i = 1; i <= steps - 1; ++i) {
    const int x = L + PanelPixels(q, i);
    const int d = CycleDeviationSteps(pair[k], static_cast<uint16_t>(i));
    g.PutPixel(x, Ym - PanelPixels(q, d), colour);
    const int next = CouplingMapStep(pair, static_cast<uint8_t>(k), static_cast<uint16_t>(i));
    g.PutPixel(x, B - PanelPixels(q, next), colour);
  }
}

void DrawPrcPoincareMarker(Platform& p, const SimAnimals& animals, uint16_t c, int who, bool draw,
                           bool first) {
  Surface& g = p.gfx;
  if (who != 1 && who != 2) return;
  const SimAnimal& animal = animals[who];
  const PrcPanelBox panel = PrcPanelGeometry(PrcRect(who));
  const double q = PanelStepScale(panel, animal.cycleSteps);
  const int l = panel.box.left, y0 = panel.box.top, ym = panel.middle, b = panel.box.bottom;
  UseRect(g, PrcRect(who));
  int mainColour = 8, secondColour = 7;
  // first takes precedence over draw, so the opening marker looks the same when it is drawn and
  // when it is repainted.
  if (first) {
    mainColour = secondColour = 13;
  } else if (draw) {
    mainColour = secondColour = 12;
  }
  const int xC = l + PanelPixels(q, c);
  const int yDiag = b - PanelPixels(q, c);
  g.SetColor(mainColour);
  // One line crosses both squares at phase c, stopping a pixel short of the top and bottom frame
  // lines so that they stay intact.
  g.Line(xC, b - 1, xC, y0 + 1);
  g.SetColor(secondColour);
  const uint16_t n = NextStimulusPhase(animals, who, c);
  const int yN = b - PanelPixels(q, n);
  g.Line(xC, yDiag, xC, yN);
  // Response plus c, less the free cycle, is the deviation: 130 + 80 - 200 = 10 steps above the
  // middle row. The sum is taken in int, so a shortened cycle gives a negative value and a line
  // downwards.
  const int deviation = static_cast<int>(ResponseAt(animal, c)) + c - animal.cycleSteps;
  const int yT = ym - PanelPixels(q, deviation);
  g.Line(xC, ym, xC, yT);
  g.SetColor(colour::kLightGrey);
  // This ends on the diagonal at (n, n), which is where the next marker's return-map line starts
  // if the next phase is n.
  g.Line(xC, yN, l + PanelPixels(q, n), yN);
  if (yN == yDiag) {
    g.SetColor(colour::kLightGreen);
    g.Circle(xC, yN, 5);
  }
}

}  // namespace chorvox
