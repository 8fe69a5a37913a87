// SPDX-License-Identifier: MIT
#pragma once
// `chorvox render`: one screen of the program drawn on the headless device and written as a
// PNG image or an SVG or PDF figure.
#include <optional>
#include <string>
#include <vector>

#include "frontends/cli/figure.h"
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
  std::optional<std::string> simSteps;                     // simulation screens
  std::vector<std::string> couplingOnAt, couplingOffAt;    // simulation screens
  FigureOptionTexts figure;                                // format, theme, scale, width
  std::string output;
};

// Checks the request and draws its screen into `p` exactly as the window would show it.
// Throws UsageError for a bad argument, IoError when the animal file cannot be read.
void DrawRequestedScreen(Platform& p, const RenderRequest& request);
// The whole command: draws the screen and writes its picture as the options ask.
int RunRender(const RenderRequest& request);

}  // namespace chorvox::cli
