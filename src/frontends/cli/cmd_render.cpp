// SPDX-License-Identifier: MIT
#include "frontends/cli/cmd_render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "computations/sweep.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "model/range_defaults.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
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
  std::string_view title;  // of a figure
};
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

// A request whose arguments are checked and whose animals are read, ready to draw.
struct CheckedRender {
  const ScreenName* screen = nullptr;
  AnimalRecord a, b;
  BifurcationRenderOptions bif;
  SimulationRenderOptions sim;
};

CheckedRender CheckRender(const RenderRequest& r) {
  Require(r.screen, "--screen");
  const ScreenName& screen = FindScreen(r.screen);
  CheckedRender checked;
  checked.screen = &screen;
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

  BifurcationRenderOptions& bif = checked.bif;
  if (bifurcation) bif = BifurcationOptions(r, screen);
  SimulationRenderOptions& sim = checked.sim;
  if (simulation) {
    sim.mode = screen.mode;
    sim.simSteps =
        r.simSteps ? static_cast<long>(WholeOption("--sim-steps", *r.simSteps, 0, kMostSimSteps))
                   : 0;
    sim.couplingOnAt = ParseSteps("--coupling-on-at", r.couplingOnAt);
    sim.couplingOffAt = ParseSteps("--coupling-off-at", r.couplingOffAt);
  }

  checked.a = OscillatorOption("--a", r.a, r.animalsFile);
  checked.b = OscillatorOption("--b", r.b, r.animalsFile, bifurcation);
  if (bifurcation) {
    const SweepRange range = ResolveSweepRange(checked.a, checked.b, r.minFactor.value_or(""),
                                               r.maxFactor.value_or(""), bif.steps);
    bif.minFactor = range.minFactor;
    bif.maxFactor = range.maxFactor;
  } else {
    MakePair(checked.a, checked.b);  // refuses a pair the model cannot compute with
  }
  return checked;
}

void DrawChecked(Platform& p, const CheckedRender& c) {
  if (c.screen->kind == ScreenKind::kBifurcation) {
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
    default:
      RenderSimulationScreen(p, pair, c.sim);
      break;
  }
}

std::string AnimalName(const AnimalRecord& a) {
  if (a.number == "C" && a.intensity == "C") {
    return a.cycleLength == 0 ? "a periodic stimulus"
                              : "a periodic stimulus of " + std::to_string(a.cycleLength) + " ms";
  }
  return "animal " + Utf8FromCp437(a.number) + " (" + Utf8FromCp437(a.intensity) + " dB)";
}

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

std::string AnimalValues(const AnimalRecord& a) {
  std::string s = AnimalName(a);
  if (a.number == "C" && a.intensity == "C") return s;
  s += ", cycle " + std::to_string(a.cycleLength) + " ms, discontinuity " + Fixed(a.discontinuity) +
       ", a0..a3";
  for (const double v : a.prcBefore) s += " " + Fixed(v);
  s += ", b0..b3";
  for (const double v : a.prcAfter) s += " " + Fixed(v);
  return s;
}

// An argument as a shell would take it back.
std::string Quoted(const std::string& arg) {
  const bool plain = !arg.empty() && arg.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789._-/:+=,") == std::string::npos;
  if (plain) return arg;
  std::string q = "'";
  for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The command line that makes the same figure (but for the file it is written to).
std::string RenderCommandLine(const RenderRequest& r) {
  std::string s = "chorvox render --screen " + Quoted(r.screen) + " --animals " +
                  Quoted(r.animalsFile) + " --a " + Quoted(r.a) + " --b " + Quoted(r.b);
  const auto add = [&s](const char* option, const std::optional<std::string>& value) {
    if (value) s += std::string(" ") + option + " " + Quoted(*value);
  };
  add("--min", r.minFactor);
  add("--max", r.maxFactor);
  add("--steps", r.steps);
  add("--cursor", r.cursor);
  if (r.select) s += " --select";
  add("--view", r.view);
  add("--sim-steps", r.simSteps);
  for (const std::string& step : r.couplingOnAt) s += " --coupling-on-at " + Quoted(step);
  for (const std::string& step : r.couplingOffAt) s += " --coupling-off-at " + Quoted(step);
  add("--format", r.figure.format);
  add("--theme", r.figure.theme);
  add("--scale", r.figure.scale);
  add("--width", r.figure.width);
  return s;
}

}  // namespace

void DrawRequestedScreen(Platform& p, const RenderRequest& r) {
  DrawChecked(p, CheckRender(r));
}

int RunRender(const RenderRequest& r) {
  Require(r.output, "-o");
  Figure figure = FigureFor(r.output, r.figure);
  const CheckedRender checked = CheckRender(r);
  figure.title = std::string(checked.screen->title) + ": " + AnimalName(checked.a) + " and " +
                 AnimalName(checked.b);
  figure.description = "Made by " + RenderCommandLine(r) +
                       ". Oscillator A: " + AnimalValues(checked.a) +
                       ". Oscillator B: " + AnimalValues(checked.b) + ".";
  const std::string bytes = FigureBytes(
      figure,
      [&checked](Platform& p) {
        try {
          DrawChecked(p, checked);
        } catch (const ScriptEnded&) {
          // The screen waits for a key: what it shows then is what the window would show.
        }
      },
      r.output);
  WriteOutputFile(r.output, bytes);
  return 0;
}

void RegisterRenderCommand(CLI::App& app, int& exitCode) {
  auto request = std::make_shared<RenderRequest>();
  CLI::App* cmd =
      app.add_subcommand("render", "Draw one screen and write it as a PNG, SVG or PDF file");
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
  cmd->add_option("--sim-steps", request->simSteps, "Simulation steps to run before the image");
  cmd->add_option("--coupling-on-at", request->couplingOnAt, "Steps at which coupling goes on");
  cmd->add_option("--coupling-off-at", request->couplingOffAt, "Steps at which coupling goes off");
  AddFigureOptions(*cmd, request->figure);
  cmd->add_option("-o,--output", request->output, "PNG, SVG or PDF file to write")
      ->check(OutputPath());
  AddForceFlag(cmd);
  cmd->callback(
      [request, &exitCode] { exitCode = RunGuarded([&] { return RunRender(*request); }); });
}

}  // namespace chorvox::cli
