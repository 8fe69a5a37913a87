// SPDX-License-Identifier: MIT
#pragma once
// The screens `chorvox render` draws and their options: checked in the order the command
// checks them, and drawn on the headless device exactly as the window would show them. The
// Python module's render takes the same path with its own animals.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computations/sweep.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "screens/bifurcation_runs.h"
#include "screens/chorus_simulation.h"

namespace chorvox::cli {

// A screen and its options as given on the command line.
struct ScreenRequest {
  std::string screen;  // pcm, prc, bifurcation-phase|cycle|a|b, simulation1..3
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  std::optional<std::string> minFactor, maxFactor, steps;  // bifurcation screens
  std::optional<std::string> cursor;                       // bifurcation screens
  bool select = false;                                     // bifurcation screens
  std::optional<std::string> view;                         // pcm | poincare
  std::optional<std::string> simSteps;                     // simulation screens
  std::vector<std::string> couplingOnAt, couplingOffAt;    // simulation screens
};

enum class ScreenKind { kCouplingMap, kPrc, kBifurcation, kSimulation };

struct ScreenName {
  std::string_view name;
  ScreenKind kind;
  SweepKind sweep;
  SimulationMode mode;
  std::string_view title;  // of a figure
};

// A request whose arguments are checked and whose animals are taken, ready to draw.
struct CheckedRender {
  const ScreenName* screen = nullptr;
  AnimalRecord a, b;
  BifurcationRenderOptions bif;
  SimulationRenderOptions sim;
};

// UsageError unless --screen names a screen and every option given applies to it.
const ScreenName& CheckRenderScreen(const ScreenRequest& request);
// The values of the screen's options; UsageError for one out of its range.
CheckedRender CheckRenderOptions(const ScreenRequest& request, const ScreenName& screen);
// The two animals of the screen, with the sweep range of a bifurcation screen resolved
// (--min and --max of the request); UsageError when they do not suit the model.
void TakeAnimals(CheckedRender& checked, const ScreenRequest& request, const AnimalRecord& a,
                 const AnimalRecord& b);

// Draws the checked screen into `p`. On a headless device, a screen that waits for a key is
// left as the window would show it then.
void DrawChecked(Platform& p, const CheckedRender& checked);
// What `draw` leaves on the graphics screen of a headless device, at `scale`.
void RenderHeadless(const std::function<void(Platform&)>& draw, int scale, RgbImage& out);

}  // namespace chorvox::cli
