// SPDX-License-Identifier: MIT
#include "frontends/cli/render_request.h"

#include <array>

#include "frontends/cli/args.h"
#include "model/range_defaults.h"
#include "platform/headless_device.h"
#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"

namespace chorvox::cli {
namespace {

// Turns a screen request given as text into a drawn picture, in stages that depend on each other's
// results. The screen name is looked up first, because the kind found in this table decides which
// options may be given and which are parsed. The parsed values and the two animals then gather in
// one CheckedRender, which DrawChecked reads to choose the drawing routine. RenderHeadless
// supplies a device for such a drawing and turns the graphics surface into an image. Bad screen
// names and misplaced options end in UsageError before anything is drawn.
constexpr std::array<ScreenName, 9> kScreens{{
    {"pcm", ScreenKind::kCouplingMap, SweepKind::kPhase, SimulationMode::kSimulation,
     "Phase coupling map"},
    {"prc", ScreenKind::kPrc, SweepKind::kPhase, SimulationMode::kSimulation,
     "Phase response curves and Poincaré maps"},
    {"bifurcation-phase", ScreenKind::kBifurcation, SweepKind::kPhase, SimulationMode::kSimulation,
     "Bifurcation diagram of the coupled phases"},
    {"bifurcation-cycle", ScreenKind::kBifurcation, SweepKind::kCycle, SimulationMode::kSimulation,
     "Bifurcation diagram of the cycle lengths"},
    {"bifurcation-a", ScreenKind::kBifurcation, SweepKind::kOscillatorA,
     SimulationMode::kSimulation, "Bifurcation diagram of oscillator A"},
    {"bifurcation-b", ScreenKind::kBifurcation, SweepKind::kOscillatorB,
     SimulationMode::kSimulation, "Bifurcation diagram of oscillator B"},
    {"simulation1", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kSimulation,
     "Chorusing simulation"},
    {"simulation2", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kCouplingMap,
     "Chorusing simulation with the phase coupling map"},
    {"simulation3", ScreenKind::kSimulation, SweepKind::kPhase, SimulationMode::kPrcPoincare,
     "Chorusing simulation with response curves and Poincaré maps"},
}};

// Width of the bifurcation diagram frame: the cursor runs over columns 0..229.
constexpr long kCursorColumns = 229;
// Rendering draws every step: this many take a few seconds.
constexpr long kMostSimSteps = 20'000'000L;

// The match is exact, case included. The reference points into the static table, so a caller may
// keep its address, as CheckRenderOptions does. A new table entry also needs its name in the
// message below.
const ScreenName& FindScreen(const std::string& name) {
  for (const ScreenName& s : kScreens)
    if (s.name == name) return s;
  throw UsageError("--screen: unknown screen " + Quoted(name) +
                   " (pcm, prc, bifurcation-phase, bifurcation-cycle, bifurcation-a, "
                   "bifurcation-b, simulation1, simulation2, simulation3)");
}

// Looks only at whether the option was given, not at its value: --steps 200 on pcm is refused
// although 200 is the default.
void RejectUnless(bool applies, bool given, const char* option, const char* screens) {
  if (given && !applies)
    throw UsageError(std::string(option) + " applies only to the " + screens + " screens");
}

// Each text is checked by itself; order and duplicates are kept, and no texts give an empty list.
std::vector<long> ParseSteps(const char* option, const std::vector<std::string>& texts) {
  std::vector<long> steps;
  for (const std::string& t : texts) {
    steps.push_back(static_cast<long>(WholeOption(option, t, 0, kMostSimSteps)));
  }
  return steps;
}

// The options of a bifurcation screen as given; the range is resolved with the animals.
BifurcationRenderOptions BifurcationOptions(const ScreenRequest& r, const ScreenName& screen) {
  BifurcationRenderOptions o;
  o.kind = screen.sweep;
  // The cast to 16 bits relies on kMostSweepSteps being at most 65535.
  o.steps = static_cast<uint16_t>(
      r.steps ? WholeOption("--steps", *r.steps, kFewestSweepSteps, kMostSweepSteps) : 200);
  // -1 lies outside the accepted 0..229, so a cursor that was not given stays distinct from column
  // 0.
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

const ScreenName& CheckRenderScreen(const ScreenRequest& r) {
  RequireOption(r.screen, "--screen");
  const ScreenName& screen = FindScreen(r.screen);
  const bool bifurcation = screen.kind == ScreenKind::kBifurcation;
  const bool simulation = screen.kind == ScreenKind::kSimulation;
  // The first misplaced option in this order is the one reported: pcm with both --steps and --min
  // names --min.
  RejectUnless(bifurcation, r.minFactor.has_value(), "--min", "bifurcation");
  RejectUnless(bifurcation, r.maxFactor.has_value(), "--max", "bifurcation");
  RejectUnless(bifurcation, r.steps.has_value(), "--steps", "bifurcation");
  RejectUnless(bifurcation, r.cursor.has_value(), "--cursor", "bifurcation");
  RejectUnless(bifurcation, r.select, "--select", "bifurcation");
  RejectUnless(bifurcation, r.view.has_value(), "--view", "bifurcation");
  RejectUnless(simulation, r.simSteps.has_value(), "--sim-steps", "simulation");
  RejectUnless(simulation, !r.couplingOnAt.empty(), "--coupling-on-at", "simulation");
  RejectUnless(simulation, !r.couplingOffAt.empty(), "--coupling-off-at", "simulation");
  return screen;
}

// Fills only the options of the screen's own kind; the others keep their defaults. The animals are
// still unset, so TakeAnimals must run before DrawChecked. The result keeps a pointer to the
// screen, which must outlive it.
CheckedRender CheckRenderOptions(const ScreenRequest& r, const ScreenName& screen) {
  CheckedRender checked;
  checked.screen = &screen;
  if (screen.kind == ScreenKind::kBifurcation) checked.bif = BifurcationOptions(r, screen);
  if (screen.kind == ScreenKind::kSimulation) {
    SimulationRenderOptions& sim = checked.sim;
    sim.mode = screen.mode;
    sim.simSteps =
        r.simSteps ? static_cast<long>(WholeOption("--sim-steps", *r.simSteps, 0, kMostSimSteps))
                   : 0;
    sim.couplingOnAt = ParseSteps("--coupling-on-at", r.couplingOnAt);
    sim.couplingOffAt = ParseSteps("--coupling-off-at", r.couplingOffAt);
  }
  return checked;
}

void TakeAnimals(CheckedRender& checked, const ScreenRequest& r, const AnimalRecord& a,
                 const AnimalRecord& b) {
  checked.a = a;
  checked.b = b;
  if (checked.screen->kind == ScreenKind::kBifurcation) {
    // Needs the step count that CheckRenderOptions stored. A bound that was not given is passed as
    // an empty text.
    const SweepRange range = ResolveSweepRange(a, b, r.minFactor.value_or(""),
                                               r.maxFactor.value_or(""), checked.bif.steps);
    checked.bif.minFactor = range.minFactor;
    checked.bif.maxFactor = range.maxFactor;
  } else {
    // The pair is dropped here and made again in DrawChecked; the call serves to fail before any
    // drawing starts.
    MakePair(a, b);  // refuses a pair the model cannot compute with
  }
}

void DrawChecked(Platform& p, const CheckedRender& c) {
  try {
    if (c.screen->kind == ScreenKind::kBifurcation) {
      // The sweep takes the animal records themselves, so this branch returns before a single
      // oscillator pair is made.
      RenderBifurcationScreen(p, AnimalPair{c.a, c.b}, c.bif);
      return;
    }
    const OscillatorPair pair = MakePair(c.a, c.b);
    switch (c.screen->kind) {
      case ScreenKind::kCouplingMap:
        DrawCouplingMapScreen(p, pair);
        break;
      case ScreenKind::kPrc:
        DrawPrcPoincareScreen(p, pair);
        break;
      // Only simulation screens get here, since bifurcation screens have returned above.
      default:
        RenderSimulationScreen(p, pair, c.sim);
        break;
    }
  } catch (const ScriptEnded&) {
    // The screen waits for a key: what it shows then is what the window would show.
  }
}

// The surface belongs to the local platform, so it is rendered into the image before the function
// returns. If the drawing throws, the image is left untouched.
void RenderHeadless(const std::function<void(Platform&)>& draw, int scale, RgbImage& out) {
  HeadlessDevice device;
  Platform p(device);
  draw(p);
  RenderSurface(p.gfx, scale, true, out);
}

}  // namespace chorvox::cli
