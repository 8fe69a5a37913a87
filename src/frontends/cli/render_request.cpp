// SPDX-License-Identifier: MIT
#include "frontends/cli/render_request.h"

#include <array>
#include <string_view>

#include "computations/sweep.h"
#include "frontends/cli/args.h"
#include "model/range_defaults.h"
#include "platform/headless_device.h"
#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"

namespace chorvox::cli {
namespace {

struct ScreenName {
  std::string_view name;
  ScreenKind kind;
  SweepKind sweep;
  SimulationMode mode;
};
constexpr std::array<ScreenName, 9> kScreens{{
    {"pcm", ScreenKind::kCouplingMap, SweepKind::kPhase, SimulationMode::kSimulation},
    {"prc", ScreenKind::kPrc, SweepKind::kPhase, SimulationMode::kSimulation},
    {"bifurcation-phase", ScreenKind::kBifurcation, SweepKind::kPhase, SimulationMode::kSimulation},
    {"bifurcation-cycle", ScreenKind::kBifurcation, SweepKind::kCycle, SimulationMode::kSimulation},
    {"bifurcation-a", ScreenKind::kBifurcation, SweepKind::kOscillatorA,
     SimulationMode::kSimulation},
    {"bifurcation-b", ScreenKind::kBifurcation, SweepKind::kOscillatorB,
     SimulationMode::kSimulation},
    {"simulation1", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kSimulation},
    {"simulation2", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kCouplingMap},
    {"simulation3", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kPrcPoincare},
}};

// Width of the bifurcation diagram frame: the cursor runs over columns 0..229.
constexpr long kCursorColumns = 229;
// Rendering draws every step: this many take a few seconds.
constexpr long kMostSimSteps = 20'000'000L;

const ScreenName& FindScreen(const std::string& name) {
  for (const ScreenName& s : kScreens)
    if (s.name == name) return s;
  throw UsageError("--screen: unknown screen " + Quoted(name) +
                   " (pcm, prc, bifurcation-phase, bifurcation-cycle, bifurcation-a, "
                   "bifurcation-b, simulation1, simulation2, simulation3)");
}

void RejectUnless(bool applies, bool given, const char* option, const char* screens) {
  if (given && !applies)
    throw UsageError(std::string(option) + " applies only to the " + screens + " screens");
}

std::vector<long> ParseSteps(const char* option, const std::vector<std::string>& texts) {
  std::vector<long> steps;
  for (const std::string& t : texts) {
    steps.push_back(static_cast<long>(WholeOption(option, t, 0, kMostSimSteps)));
  }
  return steps;
}

// The options of a bifurcation screen as given; the range is resolved with the animals.
BifurcationRenderOptions BifurcationOptions(const RenderRequest& r, const ScreenName& screen) {
  BifurcationRenderOptions o;
  o.kind = screen.sweep;
  o.steps = static_cast<uint16_t>(
      r.steps ? WholeOption("--steps", *r.steps, kFewestSweepSteps, kMostSweepSteps) : 200);
  o.cursor =
      r.cursor ? static_cast<int>(WholeOption("--cursor", *r.cursor, 0, kCursorColumns)) : -1;
  o.select = r.select;
  o.view = SelectionView::kCouplingMap;
  if (r.view) {
    if (*r.view == "pcm")
      o.view = SelectionView::kCouplingMap;
    else if (*r.view == "poincare")
      o.view = SelectionView::kPoincare;
    else
      throw UsageError("--view: " + Quoted(*r.view) + " is neither pcm nor poincare");
  }
  return o;
}

}  // namespace

ScreenKind CheckRenderScreen(const RenderRequest& r) {
  RequireOption(r.screen, "--screen");
  const ScreenName& screen = FindScreen(r.screen);
  const bool bifurcation = screen.kind == ScreenKind::kBifurcation;
  const bool simulation = screen.kind == ScreenKind::kSimulation;
  RejectUnless(bifurcation, r.minFactor.has_value(), "--min", "bifurcation");
  RejectUnless(bifurcation, r.maxFactor.has_value(), "--max", "bifurcation");
  RejectUnless(bifurcation, r.steps.has_value(), "--steps", "bifurcation");
  RejectUnless(bifurcation, r.cursor.has_value(), "--cursor", "bifurcation");
  RejectUnless(bifurcation, r.select, "--select", "bifurcation");
  RejectUnless(bifurcation, r.view.has_value(), "--view", "bifurcation");
  RejectUnless(simulation, r.simSteps.has_value(), "--sim-steps", "simulation");
  RejectUnless(simulation, !r.couplingOnAt.empty(), "--coupling-on-at", "simulation");
  RejectUnless(simulation, !r.couplingOffAt.empty(), "--coupling-off-at", "simulation");
  return screen.kind;
}

RenderOptions CheckRenderOptions(const RenderRequest& r, ScreenKind kind) {
  const ScreenName& screen = FindScreen(r.screen);
  RenderOptions o;
  o.kind = kind;
  if (kind == ScreenKind::kBifurcation) {
    o.bifurcation = BifurcationOptions(r, screen);
    o.minFactor = r.minFactor.value_or("");
    o.maxFactor = r.maxFactor.value_or("");
  }
  if (kind == ScreenKind::kSimulation) {
    o.simulation.mode = screen.mode;
    o.simulation.simSteps =
        r.simSteps ? static_cast<long>(WholeOption("--sim-steps", *r.simSteps, 0, kMostSimSteps))
                   : 0;
    o.simulation.couplingOnAt = ParseSteps("--coupling-on-at", r.couplingOnAt);
    o.simulation.couplingOffAt = ParseSteps("--coupling-off-at", r.couplingOffAt);
  }
  return o;
}

int RenderScale(const RenderRequest& r) {
  return r.scale ? static_cast<int>(WholeOption("--scale", *r.scale, 1, 8)) : 1;
}

void DrawRenderScreen(Platform& p, const RenderOptions& o, const AnimalRecord& a,
                      const AnimalRecord& b) {
  if (o.kind == ScreenKind::kBifurcation) {
    BifurcationRenderOptions bif = o.bifurcation;
    const SweepRange range = ResolveSweepRange(a, b, o.minFactor, o.maxFactor, bif.steps);
    bif.minFactor = range.minFactor;
    bif.maxFactor = range.maxFactor;
    RenderBifurcationScreen(p, AnimalPair{a, b}, bif);
    return;
  }
  const OscillatorPair pair = MakePair(a, b);
  switch (o.kind) {
    case ScreenKind::kCouplingMap:
      DrawCouplingMapScreen(p, pair);
      break;
    case ScreenKind::kPrc:
      DrawPrcPoincareScreen(p, pair);
      break;
    default:
      RenderSimulationScreen(p, pair, o.simulation);
      break;
  }
}

void RenderHeadless(const std::function<void(Platform&)>& draw, int scale, RgbImage& out) {
  HeadlessDevice device;
  Platform p(device);
  try {
    draw(p);
  } catch (const ScriptEnded&) {
    // The screen waits for a key: what it shows then is what the window would show.
  }
  RenderSurface(p.gfx, scale, true, out);
}

}  // namespace chorvox::cli
