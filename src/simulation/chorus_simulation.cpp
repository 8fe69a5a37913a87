#include "simulation/chorus_simulation.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void RunChorusSimulation(Platform&, OscillatorPair, int) {}
void RenderSimulationScreen(Platform&, const OscillatorPair&, const SimulationRenderOptions&) {}
}  // namespace chorvox
