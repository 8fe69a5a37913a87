/*
 * Draws one screen without a window and saves it as a PNG file. RegisterRenderCommand collects the
 * options as text in a RenderRequest, RunRender sets up a headless platform, and
 * DrawRequestedScreen checks the options, resolves the two oscillators and calls the drawing code
 * of the chosen screen. The picture is then taken from the platform's graphics and moved into
 * place under the requested name. Bad input is thrown as UsageError before the image is rendered
 * or a file is touched.
 */
#include "cli/cmd_render.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bifurcation/bifurcation_runs.h"
#include "bifurcation/sweep.h"
#include "cli/commands.h"
#include "cli/oscillator_args.h"
#include "coupling/coupling_map_screen.h"
#include "model/range_defaults.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/render.h"
#include "prc/prc_poincare_screen.h"
#include "simulation/chorus_simulation.h"

namespace chorvox::cli {

namespace {

enum class ScreenKind { kCouplingMap, kPrc, kBifurcation, kSimulation };

// One row of the table behind --screen. sweep is read only for bifurcation screens and mode only
// for simulations; in other rows they are fillers.
struct ScreenName {
  std::string_view name;
  ScreenKind kind;
  SweepKind sweep;
  int mode;
};
constexpr std::array<ScreenName, 9> kScreens{{
    {"pcm", ScreenKind::kCouplingMap, SweepKind::kPhase, 0},
    {"prc", ScreenKind::kPrc, SweepKind::kPhase, 0},
    {"bifurcation-phase", ScreenKind::kBifurcation, SweepKind::kPhase, 0},
    {"bifurcation-cycle", ScreenKind::kBifurcation, SweepKind::kCycle, 0},
    {"bifurcation-a", ScreenKind::kBifurcation, SweepKind::kOscillatorA, 0},
    {"bifurcation-b", ScreenKind::kBifurcation, SweepKind::kOscillatorB, 0},
    {"simulation1", ScreenKind::kSimulation, SweepKind::kPhase, 1},
    {"simulation2", ScreenKind::kSimulation, SweepKind::kPhase, 2},
    {"simulation3", ScreenKind::kSimulation, SweepKind::kPhase, 3},
}};

// Width of the bifurcation diagram frame: the cursor runs over columns 0..229.
constexpr long kCursorColumns = 229;

// The match is exact, including case. The reference points into the constant table kScreens and so
// stays valid. A new screen has to be added to the message as well.
const ScreenName& FindScreen(const std::string& name) {
  for (const ScreenName& s : kScreens)
    if (s.name == name) return s;
  throw UsageError("--screen: unknown screen '" + name +
                   "' (pcm, prc, bifurcation-phase, bifurcation-cycle, bifurcation-a, "
                   "bifurcation-b, simulation1, simulation2, simulation3)");
}

long ParseInteger(const char* option, const std::string& text, long lo, long hi) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The empty text needs its own test: strtol would return 0 for it with end on the terminating
  // zero, as after a good number. ERANGE catches values too big for a long, which strtol clamps.
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError(std::string(option) + ": '" + text + "' is not a whole number");
  if (v < lo || v > hi)
    throw UsageError(std::string(option) + ": " + text + " is outside " + std::to_string(lo) +
                     ".." + std::to_string(hi));
  return v;
}

double ParseFactor(const char* option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod accepts "nan", which would slip through the range check, since comparisons with NaN are
  // false, and would later pass for a factor left out.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    throw UsageError(std::string(option) + ": '" + text + "' is not a number");
  if (v < 0.3 || v > 2.0)
    throw UsageError(std::string(option) + ": " + text + " is outside 0.3..2");
  return v;
}

// Looks at whether the option was given, not at its value: --steps 200 is refused for the prc
// screen although 200 is the default.
void RejectUnless(bool applies, bool given, const char* option, const char* screens) {
  if (given && !applies)
    throw UsageError(std::string(option) + " applies only to the " + screens + " screens");
}

// An option given with an empty value counts as missing.
void Require(const std::string& value, const char* option) {
  if (value.empty()) throw UsageError(std::string(option) + " is required");
}

// Keeps the steps in the order given, duplicates included; one bad entry rejects the whole list.
std::vector<long> ParseSteps(const char* option, const std::vector<std::string>& texts) {
  std::vector<long> steps;
  for (const std::string& t : texts) steps.push_back(ParseInteger(option, t, 0, 2'000'000'000L));
  return steps;
}

// Puts the option name in front of the message, as the same lookup serves --a and --b and its
// error alone needn't say which was meant. Exceptions of other types pass through unchanged.
AnimalRecord Resolve(const char* option, const std::string& value, const std::string& animals,
                     bool barePeriodic) {
  try {
    return ResolveOscillatorArg(value, animals, barePeriodic);
  } catch (const UsageError& e) {
    throw UsageError(std::string(option) + ": " + e.what());
  }
}

// A default factor as the range dialog shows it and reads it back: with two decimals.
double AsDialogText(double factor) {
  // Rounds by way of the text: 0.8347 becomes 0.83. strtod skips any blanks that pad the field.
  return std::strtod(FormatReal(factor, 5, 2).c_str(), nullptr);
}

// The sweep's B: a periodic B without a cycle length takes A's for the checks.
AnimalRecord RangeB(const AnimalRecord& a, AnimalRecord b) {
  // Goes by the number "C" alone. b is a copy, so the caller's B keeps its own cycle length.
  if (b.number == "C") b.cycleLength = a.cycleLength;
  return b;
}

// Both ends of the sweep must give pairs the model can compute with.
void CheckSweepEnds(const AnimalRecord& a, const AnimalRecord& b,
                    const BifurcationRenderOptions& o) {
  const SweepPlan plan = PlanSweep(a.cycleLength, o.minFactor, o.maxFactor, o.steps);
  // Computed in 32 bits, because 16 would wrap: a cMin of 600 with 230 columns of 300 ms reaches
  // 69600, which would turn into 4064 and pass the test below.
  const uint32_t lastLength = plan.cMin + uint32_t{plan.dC} * plan.columns;
  if (lastLength > 65535) throw UsageError("the sweep would pass B's longest cycle of 65535 ms");
  AnimalRecord shortest = b, longest = b;
  shortest.cycleLength = plan.cMin;
  longest.cycleLength = static_cast<uint16_t>(lastLength);
  // The pairs are dropped; the calls are made for the errors they raise. Only the two ends are
  // tried, not the lengths between them.
  MakePair(a, shortest);
  MakePair(a, longest);
}

// The options of a bifurcation screen as given; factors left out are NaN until the range
// defaults of the two animals fill them in.
BifurcationRenderOptions BifurcationOptions(const RenderRequest& r, const ScreenName& screen) {
  BifurcationRenderOptions o;
  o.kind = screen.sweep;
  o.minFactor = r.minFactor ? ParseFactor("--min", *r.minFactor) : std::nan("");
  o.maxFactor = r.maxFactor ? ParseFactor("--max", *r.maxFactor) : std::nan("");
  // Made only when both factors were given; with one of them, the comparison waits for
  // FillRangeDefaults, which knows the other. Equal factors are refused too.
  if (r.minFactor && r.maxFactor && !(o.minFactor < o.maxFactor))
    throw UsageError("--min must be below --max (they are " + *r.minFactor + " and " +
                     *r.maxFactor + ")");
  o.steps = static_cast<uint16_t>(r.steps ? ParseInteger("--steps", *r.steps, 50, 1000) : 200);
  // -1 stands for no cursor given, as 0 is a valid column.
  o.cursor =
      r.cursor ? static_cast<int>(ParseInteger("--cursor", *r.cursor, 0, kCursorColumns)) : -1;
  o.select = r.select;
  o.view = 1;
  if (r.view) {
    if (*r.view == "pcm")
      o.view = 1;
    else if (*r.view == "poincare")
      o.view = 2;
    else
      throw UsageError("--view: '" + *r.view + "' is neither pcm nor poincare");
  }
  return o;
}

void FillRangeDefaults(const AnimalRecord& a, const AnimalRecord& b, BifurcationRenderOptions& o) {
  // The defaults are computed only if a factor is missing, and a given one is never replaced.
  if (std::isnan(o.minFactor) || std::isnan(o.maxFactor)) {
    const RangeDefaults d = ComputeRangeDefaults(a, b);
    if (std::isnan(o.minFactor)) o.minFactor = AsDialogText(d.minFactor);
    if (std::isnan(o.maxFactor)) o.maxFactor = AsDialogText(d.maxFactor);
  }
  // Repeated here because defaults are new values: --min 1.8 can meet a smaller default maximum,
  // and rounding can make both ends equal, as with 0.996 and 1.004, which both become 1.00.
  // Written as a negation so that NaN fails as well.
  if (!(o.minFactor >= 0.3 && o.maxFactor <= 2.0 && o.minFactor < o.maxFactor))
    throw UsageError("--min and --max must lie in 0.3..2 with --min below --max (they are " +
                     FormatReal(o.minFactor, 0, 2) + " and " + FormatReal(o.maxFactor, 0, 2) + ")");
}

}  // namespace

void DrawRequestedScreen(Platform& p, const RenderRequest& r) {
  Require(r.screen, "--screen");
  const ScreenName& screen = FindScreen(r.screen);
  const bool bifurcation = screen.kind == ScreenKind::kBifurcation;
  const bool simulation = screen.kind == ScreenKind::kSimulation;
  // Options that don't fit the screen are refused rather than ignored, and before the animals are
  // looked up.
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
    sim.simSteps = r.simSteps ? ParseInteger("--sim-steps", *r.simSteps, 0, 2'000'000'000L) : 0;
    sim.couplingOnAt = ParseSteps("--coupling-on-at", r.couplingOnAt);
    sim.couplingOffAt = ParseSteps("--coupling-off-at", r.couplingOffAt);
  }

  const AnimalRecord a = Resolve("--a", r.a, r.animalsFile, false);
  // Only a sweep may have a B given as plain "periodic", since it supplies B's cycle lengths
  // itself; the other screens need a fixed one.
  const AnimalRecord b = Resolve("--b", r.b, r.animalsFile, bifurcation);
  if (bifurcation) {
    // The order matters: the pair is tried first with A's cycle length for a periodic B, then the
    // factors are completed, and only then can the sweep's ends be worked out. The screen gets b
    // as resolved, not the copy made by RangeB.
    MakePair(a, RangeB(a, b));
    FillRangeDefaults(a, b, bif);
    CheckSweepEnds(a, b, bif);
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
    // Only simulations arrive here, as bifurcation screens have returned above.
    default:
      RenderSimulationScreen(p, pair, sim);
      break;
  }
}

int RunRender(const RenderRequest& r) {
  // The scale and the output name are checked before drawing, so a mistake in them doesn't cost a
  // whole simulation first.
  const int scale = r.scale ? static_cast<int>(ParseInteger("--scale", *r.scale, 1, 8)) : 1;
  Require(r.output, "-o");
  HeadlessDevice device;
  Platform p(device);
  // Only the end of the script is caught; a UsageError leaves the function before any file is
  // created. The platform is declared outside the block, so what was drawn is still there after
  // the exception.
  try {
    DrawRequestedScreen(p, r);
  } catch (const ScriptEnded&) {
    // The screen waits for a key: what it shows then is what the window would show.
  }
  RgbImage image;
  RenderSurface(p.gfx, scale, true, image);
  // Written through a temporary so that a failed run never leaves a broken image, nor
  // destroys an older one, under the requested name.
  const std::string temporary = r.output + ".part";
  try {
    WritePng(temporary, image);
  } catch (const IoError& e) {
    std::remove(temporary.c_str());
    // Reported under the requested name, since the user doesn't know the .part file.
    throw IoError(r.output, e.errorNumber(), e.detail());
  }
  if (std::rename(temporary.c_str(), r.output.c_str()) != 0) {
    // Saved before remove, which may change errno.
    const int e = errno;
    std::remove(temporary.c_str());
    ThrowIoError(r.output, e);
  }
  return 0;
}

void RegisterRenderCommand(CLI::App& app, int& exitCode) {
  // Owned jointly with the callback, which runs after this function has returned. exitCode is only
  // referenced and must outlive the parsing.
  auto request = std::make_shared<RenderRequest>();
  CLI::App* cmd = app.add_subcommand("render", "Draw one screen and write it as a PNG file");
  cmd->add_option("--screen", request->screen,
                  "pcm, prc, bifurcation-phase, bifurcation-cycle, bifurcation-a, "
                  "bifurcation-b, simulation1, simulation2 or simulation3");
  cmd->add_option("--animals", request->animalsFile, "Animal file (default TIERE.DAT)");
  cmd->add_option("--a", request->a, "Oscillator A: record number or periodic:MS");
  cmd->add_option("--b", request->b,
                  "Oscillator B: record number or periodic:MS (bifurcation: also periodic)");
  // Numbers are stored as text and no option is marked as required here, so ParseInteger,
  // ParseFactor and Require make the checks and word the errors. An option left out stays without
  // a value, which RejectUnless and the defaults rely on.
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
  cmd->add_option("-o,--output", request->output, "PNG file to write");
  cmd->callback(
      [request, &exitCode] { exitCode = RunGuarded([&] { return RunRender(*request); }); });
}

}  // namespace chorvox::cli
