#include "bifurcation/bifurcation_runs.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void RunPhaseBifurcation(Platform&, AnimalPair, double, double, uint16_t) {}
void RunCycleBifurcation(Platform&, AnimalPair, double, double, uint16_t) {}
void RunOscillatorBifurcation(Platform&, AnimalPair, double, double, uint16_t, uint8_t) {}
void RenderBifurcationScreen(Platform&, const AnimalPair&, const BifurcationRenderOptions&) {}
}  // namespace chorvox
