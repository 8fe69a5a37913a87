// SPDX-License-Identifier: MIT
#include "frontends/cli/cmd_render.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "computations/sweep.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "model/range_defaults.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/render.h"
#include "screens/bifurcation_runs.h"
#include "screens/chorus_simulation.h"
#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"

namespace chorvox::cli {

namespace {

enum class ScreenKind { kCouplingMap, kPrc, kBifurcation, kSimulation };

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

void Require(const std::string& value, const char* option) {
  if (value.empty()) throw UsageError(std::string(option) + " is required");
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

void DrawRequestedScreen(Platform& p, const RenderRequest& r) {
  Require(r.screen, "--screen");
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
  Require(r.a, "--a");
  Require(r.b, "--b");

  BifurcationRenderOptions bif;
  if (bifurcation) bif = BifurcationOptions(r, screen);
  SimulationRenderOptions sim;
  if (simulation) {
    sim.mode = screen.mode;
    sim.simSteps =
        r.simSteps ? static_cast<long>(WholeOption("--sim-steps", *r.simSteps, 0, kMostSimSteps))
                   : 0;
    sim.couplingOnAt = ParseSteps("--coupling-on-at", r.couplingOnAt);
    sim.couplingOffAt = ParseSteps("--coupling-off-at", r.couplingOffAt);
  }

  const AnimalRecord a = OscillatorOption("--a", r.a, r.animalsFile);
  const AnimalRecord b = OscillatorOption("--b", r.b, r.animalsFile, bifurcation);
  if (bifurcation) {
    const SweepRange range =
        ResolveSweepRange(a, b, r.minFactor.value_or(""), r.maxFactor.value_or(""), bif.steps);
    bif.minFactor = range.minFactor;
    bif.maxFactor = range.maxFactor;
    RenderBifurcationScreen(p, AnimalPair{a, b}, bif);
    return;
  }
  const OscillatorPair pair = MakePair(a, b);
  switch (screen.kind) {
    case ScreenKind::kCouplingMap:
      DrawCouplingMapScreen(p, pair);
      break;
    case ScreenKind::kPrc:
      DrawPrcPoincareScreen(p, pair);
      break;
    default:
      RenderSimulationScreen(p, pair, sim);
      break;
  }
}

int RunRender(const RenderRequest& r) {
  const int scale = r.scale ? static_cast<int>(WholeOption("--scale", *r.scale, 1, 8)) : 1;
  Require(r.output, "-o");
  HeadlessDevice device;
  Platform p(device);
  try {
    DrawRequestedScreen(p, r);
  } catch (const ScriptEnded&) {
    // The screen waits for a key: what it shows then is what the window would show.
  }
  RgbImage image;
  RenderSurface(p.gfx, scale, true, image);
  WriteOutputFile(r.output, PngBytes(image, r.output));
  return 0;
}

void RegisterRenderCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<RenderRequest>();
  CLI::App* cmd = app.add_subcommand("render", "Draw one screen and write it as a PNG file");
  cmd->add_option("--screen", request->screen,
                  "pcm, prc, bifurcation-phase, bifurcation-cycle, bifurcation-a, "
                  "bifurcation-b, simulation1, simulation2 or simulation3");
  cmd->add_option("--animals", request->animalsFile, "Animal file (default TIERE.DAT)");
  cmd->add_option("--a", request->a, "Oscillator A: record number or periodic:MS");
  cmd->add_option("--b", request->b,
                  "Oscillator B: record number or periodic:MS (bifurcation: also periodic)");
  cmd->add_option("--min", request->minFactor, "Smallest cycle factor of B (0.3..2)");
  cmd->add_option("--max", request->maxFactor, "Largest cycle factor of B (0.3..2)");
  cmd->add_option("--steps", request->steps, "Steps of the sweep (50..1000, default 200)");
  cmd->add_option("--cursor", request->cursor, "Diagram cursor column (0..229)");
  cmd->add_flag("--select", request->select, "Mark the cursor column and show its view");
  cmd->add_option("--view", request->view, "View of the selection: pcm or poincare");
  cmd->add_option("--scale", request->scale, "Pixels per screen pixel (1..8, default 1)");
  cmd->add_option("--sim-steps", request->simSteps, "Simulation steps to run before the image");
  cmd->add_option("--coupling-on-at", request->couplingOnAt, "Steps at which coupling goes on");
  cmd->add_option("--coupling-off-at", request->couplingOffAt, "Steps at which coupling goes off");
  cmd->add_option("-o,--output", request->output, "PNG file to write")->check(OutputPath());
  AddForceFlag(cmd);
  cmd->callback(
      [request, &exitCode] { exitCode = RunGuarded([&] { return RunRender(*request); }); });
}

}  // namespace chorvox::cli
