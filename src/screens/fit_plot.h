// SPDX-License-Identifier: MIT
#pragma once
// The picture of a response-curve fit: the measured playbacks, the fitted response as the
// model uses it, the discontinuity and the fit's numbers, on one graphics screen.
#include <string>
#include <vector>

#include "fitting/response_fit.h"
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

struct FitPlotData {
  AnimalRecord animal;               // the fitted animal
  bool discontinuityChosen = false;  // d found by the fit, not given
  int unperturbedCycles = 0;         // the free cycle is their median; 0: it was given
  std::vector<PlaybackPoint> points;
  std::vector<int> lines;  // file line of each point
  ResponseFit fit;
};

// Where the plot puts phase and response: the frame in screen pixels and the response range
// it spans (a whole number of ticks, 0 and every point inside).
struct FitPlotScale {
  int left = 0, top = 0, right = 0, bottom = 0;
  double low = 0, high = 0, tick = 0;
  int X(double phi) const;
  int Y(double delta) const;
};
FitPlotScale FitPlotScaleFor(const FitPlotData& data);

// The read-out's lines as drawn top to bottom (code page 437); an empty text leaves a gap.
struct FitReadoutLine {
  std::string text;
  int colour = 15;
};
std::vector<FitReadoutLine> FitReadoutLines(const FitPlotData& data);

// Opens the graphics screen and draws the whole picture.
void DrawFitPlotScreen(Platform& p, const FitPlotData& data);

}  // namespace chorvox
