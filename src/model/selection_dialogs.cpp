#include "model/selection_dialogs.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void ChooseChorusOscillators(Platform&, OscillatorPair&) {}
void EnterPeriodicCycle(Platform&, AnimalRecord&, int) {}
void ChooseBifurcationOscillators(Platform&, AnimalPair&, double&, double&, uint16_t&) {}
void EnterBifurcationRange(Platform&, const AnimalPair&, double&, double&, uint16_t&) {}
void OpenDialogWindow(Platform&) {}
void ClearDialog(Platform&) {}
}  // namespace chorvox
