// SPDX-License-Identifier: MIT
#pragma once
// The PRC plot and the Poincaré map plot with its cobweb, each in one panel.
#include <string>

#include "computations/poincare.h"
#include "screens/plot_kit.h"

namespace chorvox {

// The frame of a PRC or Poincaré plot in its panel's viewport.
inline PlotBox PlotFrame(ScreenRect rect) {
  return SixthsBox(rect);
}
// "PRC (Tier 7 (80 dB))" for an animal with number 7 and intensity 80.
std::string PrcTitleText(const AnimalRecord& animal);
void DrawPrcPlot(Platform& p, Oscillator osc, int oscillator, ScreenRect rect);
void DrawPoincarePanel(Platform& p, OscillatorPair pair, int oscillator, ScreenRect rect);
void DrawPoincarePlot(Platform& p, const PoincareMap& map, int colour, int cycleSteps,
                      ScreenRect rect);
void DrawCobweb(Platform& p, const PoincareMap& map, const OscillatorPair& pair, int oscillator,
                ScreenRect rect);
void DrawCobwebStair(Platform& p, int a, int b, int cycleSteps, PlotBox frame);

}  // namespace chorvox
