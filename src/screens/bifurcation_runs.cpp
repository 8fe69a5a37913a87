// SPDX-License-Identifier: MIT
#include "screens/bifurcation_runs.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/headless_device.h"
#include "screens/bifurcation_display.h"
#include "screens/diagram_cursor.h"

namespace chorvox {
namespace {

// Phase panels put step 0 on the frame's bottom edge; cycle panels put T = tau on the row
// y1 - (y1 - y0) div 2.
int PhaseRow(const PlotBox& f, double ys, int step) {
  return f.bottom - static_cast<int>(Nearest(step * ys));
}
int CycleRow(const PlotBox& f, double ys, int deviation) {
  const int mid = f.bottom - (f.bottom - f.top) / 2;
  return mid - static_cast<int>(Nearest(deviation * ys));
}

double RowScale(const PlotBox& f, const ColumnOscillator& o) {
  return o.cycleSteps > 0 ? static_cast<double>(f.bottom - f.top) / o.cycleSteps : 0.0;
}

void DrawPanelColumn(Platform& p, int panel, PanelKind kind, int x, const ColumnOscillator& o) {
  const PlotBox f = BifurcationFrame(panel);
  const double ys = RowScale(f, o);
  const int colour = OscillatorColour(o.oscillator);
  UseRect(p, BifurcationPanel(panel));
  for (uint16_t n = 0; n < o.count; ++n) {
    const int y =
        kind == PanelKind::kPhase ? PhaseRow(f, ys, o.steps[n]) : CycleRow(f, ys, o.deviation[n]);
    p.gfx.PutPixel(x, y, colour);
  }
}

// One oscillator in both panels, point by point: phase above, cycle deviation below.
void DrawOscillatorColumn(Platform& p, int x, const ColumnOscillator& o) {
  const PlotBox f = BifurcationFrame(1);
  const double ys = RowScale(f, o);
  const int colour = OscillatorColour(o.oscillator);
  for (uint16_t n = 0; n < o.count; ++n) {
    UseRect(p, BifurcationPanel(1));
    p.gfx.PutPixel(x, PhaseRow(f, ys, o.steps[n]), colour);
    UseRect(p, BifurcationPanel(2));
    p.gfx.PutPixel(x, CycleRow(f, ys, o.deviation[n]), colour);
  }
}

void DrawColumn(Platform& p, SweepKind kind, int x, const SweepColumn& column) {
  switch (kind) {
    case SweepKind::kPhase:
    case SweepKind::kCycle: {
      const PanelKind panelKind = kind == SweepKind::kPhase ? PanelKind::kPhase : PanelKind::kCycle;
      for (int i = 0; i < column.oscillatorCount && i < 2; ++i) {
        DrawPanelColumn(p, i + 1, panelKind, x, column.oscillators[static_cast<size_t>(i)]);
      }
      break;
    }
    case SweepKind::kOscillatorA:
    case SweepKind::kOscillatorB:
      if (column.oscillatorCount > 0) DrawOscillatorColumn(p, x, column.oscillators[0]);
      break;
  }
}

void OpenScreenOf(Platform& p, SweepKind kind, double minFactor, double maxFactor) {
  switch (kind) {
    case SweepKind::kPhase:
      OpenBifurcationScreen(p, {1, PanelKind::kPhase}, {2, PanelKind::kPhase}, minFactor,
                            maxFactor);
      break;
    case SweepKind::kCycle:
      OpenBifurcationScreen(p, {1, PanelKind::kCycle}, {2, PanelKind::kCycle}, minFactor,
                            maxFactor);
      break;
    case SweepKind::kOscillatorA:
    case SweepKind::kOscillatorB: {
      const uint8_t o = kind == SweepKind::kOscillatorA ? 1 : 2;
      OpenBifurcationScreen(p, {o, PanelKind::kPhase}, {o, PanelKind::kCycle}, minFactor,
                            maxFactor);
      break;
    }
  }
}

// The common course of every run: screen, then the columns one by one with one key poll
// each, then the cursor unless Esc cut the sweep short.
void RunBifurcation(Platform& p, const AnimalPair& animals, double minFactor, double maxFactor,
                    uint16_t steps, SweepKind kind) {
  OpenScreenOf(p, kind, minFactor, maxFactor);
  const SweepPlan plan = PlanSweep(animals[0].cycleLength, minFactor, maxFactor, steps);
  // The model's cycles end at 32767 ms: a range beyond is refused, not swept with lengths
  // that overflow.
  if (uint32_t{plan.cMin} + uint32_t{plan.dC} * plan.columns > 32767) {
    StatusLine(p, "B's cycle would pass 32767 ms: choose new oscillators (N)", colour::kBlack);
    while (p.device.ReadKey() != key::kEsc) {
    }
    return;
  }
  const PlotBox f = BifurcationFrame(1);
  const double xStep = DiagramColumnStep(plan);

  SweepWork work;
  SweepColumn column;
  uint32_t j = 0;
  int lastKey = 0;
  do {
    ComputeSweepColumn(animals, plan, kind, j, work, column);
    const int x = f.left + (plan.columns > 0 ? static_cast<int>(Nearest(j * xStep)) : 0);
    DrawColumn(p, kind, x, column);
    ++j;
    if (p.device.KeyPressed()) lastKey = p.device.ReadKey();
  } while (j <= plan.columns && lastKey != key::kEsc);

  if (lastKey != key::kEsc) SelectWithCursor(p, animals, minFactor, maxFactor);
}

SweepKind OscillatorKind(uint8_t oscillator) {
  return oscillator == 1 ? SweepKind::kOscillatorA : SweepKind::kOscillatorB;
}

}  // namespace

void RunPhaseBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps) {
  RunBifurcation(p, animals, minFactor, maxFactor, steps, SweepKind::kPhase);
}

void RunCycleBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps) {
  RunBifurcation(p, animals, minFactor, maxFactor, steps, SweepKind::kCycle);
}

void RunOscillatorBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                              uint16_t steps, uint8_t oscillator) {
  RunBifurcation(p, animals, minFactor, maxFactor, steps, OscillatorKind(oscillator));
}

// The finished screen is produced by the real run on a headless device of its own: every
// scripted key waits long enough in virtual time that neither the sweep's key polls nor the
// cursor's dropping of keys meet it, so each arrives at the cursor's key wait. The run ends
// when the script is used up, and its graphics screen becomes the caller's.
void RenderBifurcationScreen(Platform& p, const AnimalPair& animals,
                             const BifurcationRenderOptions& options) {
  const int width = BifurcationFrame(1).Width();
  const int target = options.cursor < 0 ? width / 2 : std::min(options.cursor, width);

  std::string tokens;
  auto add = [&tokens](const char* key) {
    tokens.append("wait:1000 ");
    tokens.append(key);
    tokens.push_back(' ');
  };
  for (int c = width / 2; c < target; ++c) add("Right");
  for (int c = width / 2; c > target; --c) add("Left");
  if (options.select) {
    add("Enter");
    if (options.view == SelectionView::kPoincare) add("C");
  }

  auto device = std::make_unique<HeadlessDevice>(ParseKeyScript(tokens));
  auto run = std::make_unique<Platform>(*device);
  // A figure of the screen records what the run draws.
  if (DrawingRecord* record = p.gfx.Recording()) run->gfx.StartRecording(*record);
  try {
    RunBifurcation(*run, animals, options.minFactor, options.maxFactor, options.steps,
                   options.kind);
  } catch (const ScriptEnded&) {
  }
  p.gfx = run->gfx;
}

}  // namespace chorvox
