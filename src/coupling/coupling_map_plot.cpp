#include "coupling/coupling_map_plot.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void PlotCouplingMap(Platform&, OscillatorPair, ScreenRect) {}
void PlotAttraction(Platform&, const OscillatorPair&, int, int16_t, const LastReached&) {}
void PlotEntropy(Platform&, const OscillatorPair&, int, int16_t, const EntropyTable&) {}
void DrawPairTitle(Platform&, const AnimalPair&, int, int, int, int, int) {}
void ShowAnimalValues(Platform&, const OscillatorPair&, ScreenRect) {}
void ShowEquilibrium(Platform&, const OscillatorPair&, uint8_t, ScreenRect, int16_t, const EntropyTable&) {}
}  // namespace chorvox
