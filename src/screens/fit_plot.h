// SPDX-License-Identifier: MIT
#pragma once
// The picture of a response-curve fit, a figure for the lab notebook: on a light background
// the measured playbacks (rows left out marked as such), the stored response with its 95 %
// band, the bounds the model holds every response to, the discontinuity, a panel of the
// residuals under the main one, and the fit's numbers beside them.
#include <string>
#include <vector>

#include "fitting/response_fit.h"
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

struct FitPlotData {
  AnimalRecord animal;        // the fitted animal
  std::string file;           // the playback table, as the figure names it (code page 437)
  int unperturbedCycles = 0;  // the free cycle is their median; 0: it was given
  std::vector<PlaybackPoint> points;
  std::vector<int> lines;  // file line of each point
  ResponseFit fit;
};

// Where a panel puts phase and a value: its frame in screen pixels and the range of values it
// spans (a whole number of ticks).
struct FitPlotScale {
  int left = 0, top = 0, right = 0, bottom = 0;
  double low = 0, high = 0, tick = 0;
  int X(double phi) const;
  int Y(double value) const;
};
// The main panel: the range holds 0, the rows of the fit, the band and the stored response;
// a row far off (an outlier, a row the model cannot produce) does not stretch it.
FitPlotScale FitPlotScaleFor(const FitPlotData& data);
// The residual panel: symmetric about 0, holding the kept rows' residuals and the limit.
FitPlotScale FitResidualScaleFor(const FitPlotData& data);

// The read-out's lines as drawn top to bottom (code page 437); an empty text leaves a gap.
struct FitReadoutLine {
  std::string text;
  int colour = 0;
};
std::vector<FitReadoutLine> FitReadoutLines(const FitPlotData& data);

// The figure's title: "Animal N (I dB)", the intensity left out when there is none.
std::string FitPlotTitle(const AnimalRecord& animal);

// Opens the graphics screen and draws the whole figure.
void DrawFitPlotScreen(Platform& p, const FitPlotData& data);

}  // namespace chorvox
