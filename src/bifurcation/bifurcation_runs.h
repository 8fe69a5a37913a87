#pragma once
// The bifurcation screens: sweep, draw column by column, then the diagram cursor.
#include <cstdint>

#include "model/selection_dialogs.h"
#include "platform/platform.h"

namespace chorvox {

void RunPhaseBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps);
void RunCycleBifurcation(Platform& p, AnimalPair animals, double minFactor, double maxFactor,
                         uint16_t steps);
void RunOscillatorBifurcation(Platform& p, AnimalPair animals, double minFactor,
                              double maxFactor, uint16_t steps, uint8_t oscillator);

}  // namespace chorvox
