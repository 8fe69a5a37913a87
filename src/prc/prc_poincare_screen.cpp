#include "prc/prc_poincare_screen.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void QuitLegend(Platform&) {}
void DrawPrcPoincareScreen(Platform&, const OscillatorPair&) {}
void ShowPrcPoincareScreen(Platform&, OscillatorPair) {}
}  // namespace chorvox
