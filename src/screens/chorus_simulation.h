// SPDX-License-Identifier: MIT
#pragma once
// The real-time chorusing simulation.
#include <vector>

#include "computations/sim_engine.h"
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

// Runs until Esc; graphics stay open and the speaker is silent on return.
void RunChorusSimulation(Platform& p, OscillatorPair pair, SimulationMode mode);

// Runs steps in real time, handling "S" and "P" itself; returns the key that ended it: Esc,
// Space, '1', '2' or 'R'. Resets the live trace on entry.
int RunSteps(Platform& p, SimAnimals& animals, SimSwitches& switches, SimulationMode mode,
             double stepMs, SimLayout& layout, LiveTrace& trace);

// The pattern of one step of a call of `animal` (1 = A, 2 = B) on the animal's own voice:
// ten pulses rising from 3000 to 3018 Hz, one step each, the last one two steps long. It
// never holds the step.
void CallSound(Platform& p, int animal, int phase);
// Silences the speaker and waits for "P" (or Esc, which only ends the pause).
void PauseSimulation(Platform& p, bool couplingOn);

// What `chorvox render` shows of a simulation screen: the screen after `simSteps` steps.
struct SimulationRenderOptions {
  SimulationMode mode = SimulationMode::kSimulation;
  long simSteps = 0;
  std::vector<long> couplingOnAt, couplingOffAt;
};
// The simulation screen after simSteps steps without real time or sound, with the coupling
// switched before the given steps as the Space key does. Throws std::invalid_argument for a switch
// step outside 0..simSteps or a step named both on and off.
void RenderSimulationScreen(Platform& p, const OscillatorPair& pair,
                            const SimulationRenderOptions& options);

}  // namespace chorvox
