// SPDX-License-Identifier: MIT
#include "frontends/cli/cmd_render.h"

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/render.h"

namespace chorvox::cli {

void DrawRequestedScreen(Platform& p, const RenderRequest& r) {
  const ScreenKind kind = CheckRenderScreen(r);
  RequireOption(r.a, "--a");
  RequireOption(r.b, "--b");
  const RenderOptions options = CheckRenderOptions(r, kind);
  const AnimalRecord a = OscillatorOption("--a", r.a, r.animalsFile);
  const AnimalRecord b = OscillatorOption("--b", r.b, r.animalsFile, options.SweepsB());
  DrawRenderScreen(p, options, a, b);
}

int RunRender(const RenderRequest& r) {
  const int scale = RenderScale(r);
  RequireOption(r.output, "-o");
  RgbImage image;
  RenderHeadless([&](Platform& p) { DrawRequestedScreen(p, r); }, scale, image);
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
