// SPDX-License-Identifier: MIT
#pragma once
// `chorvox render`: one screen of the program drawn on the headless device and written as PNG.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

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

// Checks the request and draws its screen into `p` exactly as the window would show it.
// Throws UsageError for a bad argument, IoError when the animal file cannot be read.
void DrawRequestedScreen(Platform& p, const RenderRequest& request);
// The whole command: draws the screen and writes the PNG at the requested scale.
int RunRender(const RenderRequest& request);

}  // namespace chorvox::cli
