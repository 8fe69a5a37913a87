// SPDX-License-Identifier: MIT
#pragma once
// The dialogs that choose oscillators A and B and the bifurcation range.
#include <array>
#include <cstdint>

#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

void ChooseChorusOscillators(Platform& p, OscillatorPair& pair);
void EnterPeriodicCycle(Platform& p, AnimalRecord& animal, int which);
void ChooseBifurcationOscillators(Platform& p, AnimalPair& animals, double& minFactor,
                                  double& maxFactor, uint16_t& steps);
void EnterBifurcationRange(Platform& p, const AnimalPair& animals, double& minFactor,
                           double& maxFactor, uint16_t& steps);
void OpenDialogWindow(Platform& p);
void ClearDialog(Platform& p);

}  // namespace chorvox
