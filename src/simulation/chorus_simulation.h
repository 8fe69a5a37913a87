#pragma once
// The real-time chorusing simulation.
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

// mode 1 "Simulation", 2 "Simulation + PCM", 3 "Sim + PRC + Poincaré". Runs until Esc;
// graphics stay open and the speaker is silent on return.
void RunChorusSimulation(Platform& p, OscillatorPair pair, int mode);

}  // namespace chorvox

#include <vector>

namespace chorvox {

// What `chorvox render` shows of a simulation screen: the screen after `simSteps` steps.
struct SimulationRenderOptions {
  int mode = 1;
  long simSteps = 0;
  std::vector<long> couplingOnAt, couplingOffAt;
};
void RenderSimulationScreen(Platform& p, const OscillatorPair& pair,
                            const SimulationRenderOptions& options);

}  // namespace chorvox
