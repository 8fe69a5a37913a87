#include "coupling/coupling_map_screen.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void DrawCouplingMapFrame(Platform&) {}
void DrawCouplingMapScreen(Platform&, const OscillatorPair&) {}
void ShowCouplingMapScreen(Platform&, OscillatorPair) {}
}  // namespace chorvox
