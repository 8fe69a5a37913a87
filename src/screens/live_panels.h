// SPDX-License-Identifier: MIT
#pragma once
// The live analysis panels of the simulation: the phase coupling map with the trajectory of
// stimulus phases (mode 2), and each animal's response curve above its return map with a
// marker for every stimulus (mode 3).
#include <array>
#include <cstdint>

#include "computations/sim_engine.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "screens/coupling_map_plot.h"
#include "screens/plot_kit.h"

namespace chorvox {

inline constexpr ScreenRect kLivePcmRect{280, 30, 610, 360};
inline constexpr std::array<ScreenRect, 2> kLivePrcRects{{{10, 30, 200, 360}, {440, 30, 630, 360}}};

// Adds the newest stimulus to the live panel of the mode.
void OnStimulus(Platform& p, LiveTrace& trace, SimulationMode mode, const SimAnimals& animals,
                const StimulusEvent& event);

void DrawLivePcmPanel(Platform& p, OscillatorPair pair);
// One step of the trajectory from previous to current; draw false recolours it as older.
void DrawPcmTraceStep(Platform& p, const SimAnimals& animals, const StimulusEvent& previous,
                      const StimulusEvent& current, bool draw);

void DrawLivePrcPanels(Platform& p, const OscillatorPair& pair);
void DrawPrcPoincarePanel(Platform& p, const OscillatorPair& pair, int oscillator, ScreenRect rect);

// A live panel of one animal: its response curve in the upper square of `size` pixels, its
// return map in the lower one, in the panel's viewport; `middle` is the curve's T = tau row.
struct PrcPanelBox {
  PlotBox box;  // left, top, left + size, top + 2 size
  int size = 0;
  int middle = 0;
};
PrcPanelBox PrcPanelGeometry(ScreenRect rect);

// The marker of a stimulus at phase c in the panel of animal who.
void DrawPrcPoincareMarker(Platform& p, const SimAnimals& animals, uint16_t c, int who, bool draw,
                           bool first);

}  // namespace chorvox
