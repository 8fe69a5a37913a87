#pragma once
// The live analysis panels of the simulation: the phase coupling map with the trajectory of
// stimulus phases (mode 2), and each animal's response curve above its return map with a
// marker for every stimulus (mode 3).
#include <array>
#include <cstdint>

#include "coupling/coupling_map_plot.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "simulation/sim_engine.h"

namespace chorvox {

inline constexpr ScreenRect kLivePcmRect{280, 30, 610, 360};
inline constexpr std::array<ScreenRect, 2> kLivePrcRects{{{10, 30, 200, 360}, {440, 30, 630, 360}}};

// Adds the newest stimulus to the panel of the mode (2 or 3).
void OnStimulus(Platform& p, LiveTrace& trace, SimulationMode mode, const SimAnimals& animals,
                const StimulusEvent& event);

void DrawLivePcmPanel(Platform& p, OscillatorPair pair);
// One step of the trajectory from previous to current; draw false recolours it as older.
void DrawPcmTraceStep(Platform& p, const SimAnimals& animals, const StimulusEvent& previous,
                      const StimulusEvent& current, bool draw);

void DrawLivePrcPanels(Platform& p, const OscillatorPair& pair);
void DrawPrcPoincarePanel(Platform& p, const OscillatorPair& pair, int oscillator, ScreenRect rect);

struct PanelGeometry {
  uint16_t size = 0;
  uint16_t left = 0;
  uint16_t top = 0;
};
PanelGeometry PanelPlotGeometry(ScreenRect rect);

// The marker of a stimulus at phase c in the panel of animal who.
void DrawPrcPoincareMarker(Platform& p, const SimAnimals& animals, uint16_t c, int who, bool draw,
                           bool first);

}  // namespace chorvox
