// SPDX-License-Identifier: MIT
#pragma once
// The screens `chorvox render` draws and their options: checked in the order the command
// checks them, and drawn on the headless device exactly as the window would show them. The
// Python module's render takes the same path with its own animals.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/oscillator.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "screens/bifurcation_runs.h"
#include "screens/chorus_simulation.h"

namespace chorvox::cli {

struct RenderRequest {
  std::string screen;  // pcm, prc, bifurcation-phase|cycle|a|b, simulation1..3
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  std::optional<std::string> minFactor, maxFactor, steps;  // bifurcation screens
  std::optional<std::string> cursor;                       // bifurcation screens
  bool select = false;                                     // bifurcation screens
  std::optional<std::string> view;                         // pcm | poincare
  std::optional<std::string> scale;                        // 1..8, default 1
  std::optional<std::string> simSteps;                     // simulation screens
  std::vector<std::string> couplingOnAt, couplingOffAt;    // simulation screens
  std::string output;
};

enum class ScreenKind { kCouplingMap, kPrc, kBifurcation, kSimulation };

// A request's screen and the values of its options, checked.
struct RenderOptions {
  ScreenKind kind = ScreenKind::kCouplingMap;
  BifurcationRenderOptions bifurcation;  // the range is resolved with the animals
  std::string minFactor, maxFactor;      // as given; empty: the range dialog's default
  SimulationRenderOptions simulation;
  // The bifurcation screens take a bare periodic B: the sweep sets its cycle length.
  bool SweepsB() const { return kind == ScreenKind::kBifurcation; }
};

// UsageError unless --screen names a screen and every option given applies to it.
ScreenKind CheckRenderScreen(const RenderRequest& request);
// The values of the screen's options; UsageError for one out of its range.
RenderOptions CheckRenderOptions(const RenderRequest& request, ScreenKind kind);
// --scale, 1..8 (default 1).
int RenderScale(const RenderRequest& request);

// Draws the screen of the options with the two animals into `p`; UsageError when the animals
// or the sweep range do not suit the model.
void DrawRenderScreen(Platform& p, const RenderOptions& options, const AnimalRecord& a,
                      const AnimalRecord& b);
// What `draw` leaves on the graphics screen of a headless device, at `scale`: a screen that
// waits for a key shows what the window would show then.
void RenderHeadless(const std::function<void(Platform&)>& draw, int scale, RgbImage& out);

}  // namespace chorvox::cli
