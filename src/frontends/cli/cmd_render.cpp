// SPDX-License-Identifier: MIT
#include "frontends/cli/cmd_render.h"

#include <cstdio>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/cp437.h"

namespace chorvox::cli {

namespace {

// The checked request with its animals read from the animal file.
CheckedRender CheckRender(const RenderRequest& r) {
  // The screen is settled first because later steps depend on it: CheckRenderOptions takes it, and
  // it decides which forms --b may have. Both oscillators are required before the animal file is
  // needed, so a missing --a or --b is reported ahead of a file that cannot be read.
  const ScreenName& screen = CheckRenderScreen(r);
  RequireOption(r.a, "--a");
  RequireOption(r.b, "--b");
  CheckedRender checked = CheckRenderOptions(r, screen);
  const AnimalRecord a = OscillatorOption("--a", r.a, r.animalsFile);
  // The last argument is true just for a bifurcation screen, where --b may also be the bare word
  // periodic without a length.
  const AnimalRecord b =
      OscillatorOption("--b", r.b, r.animalsFile, screen.kind == ScreenKind::kBifurcation);
  TakeAnimals(checked, r, a, b);
  return checked;
}

// A record with "C" as both number and intensity is a periodic stimulus, not an animal. A cycle
// length of 0 means that it has no fixed period, so no milliseconds are named.
std::string AnimalName(const AnimalRecord& a) {
  if (a.number == "C" && a.intensity == "C") {
    return a.cycleLength == 0 ? "a periodic stimulus"
                              : "a periodic stimulus of " + std::to_string(a.cycleLength) + " ms";
  }
  // The record's texts are in code page 437, while the title and description are built as UTF-8.
  // Number "12" with intensity "70" gives "animal 12 (70 dB)".
  return "animal " + Utf8FromCp437(a.number) + " (" + Utf8FromCp437(a.intensity) + " dB)";
}

// Four decimals, so 1.5 becomes "1.5000". snprintf stops at the buffer's end, so a number longer
// than 31 characters is cut short and cannot overrun it.
std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

std::string AnimalValues(const AnimalRecord& a) {
  std::string s = AnimalName(a);
  // For a periodic stimulus the name already says it all, so no curve coefficients follow.
  if (a.number == "C" && a.intensity == "C") return s;
  s += ", cycle " + std::to_string(a.cycleLength) + " ms, discontinuity " + Fixed(a.discontinuity) +
       ", a0..a3";
  for (const double v : a.prcBefore) s += " " + Fixed(v);
  s += ", b0..b3";
  for (const double v : a.prcAfter) s += " " + Fixed(v);
  return s;
}

// An argument as a shell would take it back.
std::string ShellWord(const std::string& arg) {
  // An empty argument counts as not plain and becomes '', since otherwise it would vanish from the
  // command line and shift the words after it. Characters outside this list, such as a space, $, *
  // or ~, also force quoting.
  const bool plain = !arg.empty() && arg.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789._-/:+=,") == std::string::npos;
  if (plain) return arg;
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The command line that makes the same figure (but for the file it is written to).
std::string RenderCommandLine(const RenderRequest& r) {
  std::string s = "chorvox render --screen " + ShellWord(r.screen) + " --animals " +
                  ShellWord(r.animalsFile) + " --a " + ShellWord(r.a) + " --b " + ShellWord(r.b);
  // An option that was not given is left out, so its default applies again when the line is run. A
  // given one is repeated as it was typed, not as the checked number.
  const auto add = [&s](const char* option, const std::optional<std::string>& value) {
    if (value) s += std::string(" ") + option + " " + ShellWord(*value);
  };
  add("--min", r.minFactor);
  add("--max", r.maxFactor);
  add("--steps", r.steps);
  add("--cursor", r.cursor);
  if (r.select) s += " --select";
  add("--view", r.view);
  add("--sim-steps", r.simSteps);
  for (const std::string& step : r.couplingOnAt) s += " --coupling-on-at " + ShellWord(step);
  for (const std::string& step : r.couplingOffAt) s += " --coupling-off-at " + ShellWord(step);
  add("--format", r.figure.format);
  add("--theme", r.figure.theme);
  add("--scale", r.figure.scale);
  add("--width", r.figure.width);
  return s;
}

}  // namespace

// Shares CheckRender and DrawChecked with RunRender, so both draw the same picture; this path
// needs no output name and builds no figure.
void DrawRequestedScreen(Platform& p, const RenderRequest& r) {
  DrawChecked(p, CheckRender(r));
}

int RunRender(const RenderRequest& r) {
  RequireOption(r.output, "-o");
  // The output name goes in as well, because its ending can choose the format or contradict
  // --format.
  Figure figure = FigureFor(r.output, r.figure);
  const CheckedRender checked = CheckRender(r);
  figure.title = std::string(checked.screen->title) + ": " + AnimalName(checked.a) + " and " +
                 AnimalName(checked.b);
  figure.description = "Made by " + RenderCommandLine(r) +
                       ". Oscillator A: " + AnimalValues(checked.a) +
                       ". Oscillator B: " + AnimalValues(checked.b) + ".";
  // The lambda may hold `checked` by reference because FigureBytes runs it before returning. The
  // complete bytes exist before the output is written, so a failed check or drawing never gets as
  // far as WriteOutputFile.
  const std::string bytes = FigureBytes(
      figure, [&checked](Platform& p) { DrawChecked(p, checked); }, r.output);
  WriteOutputFile(r.output, bytes);
  return 0;
}

void RegisterRenderCommand(CLI::App& app, int& exitCode) {
  // The options write straight into this request, and the callback runs after this function has
  // returned. The callback's copy of the pointer keeps the request alive until then; `exitCode` is
  // held by reference and must outlive the parsing too.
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
  // Numbers are taken as text and checked later with the rest of the request, so the ranges in
  // these help texts are not enforced by the parser.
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
