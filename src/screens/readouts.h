// SPDX-License-Identifier: MIT
#pragma once
// The read-outs of the phase-coupling-map screen: the title naming both animals, each
// animal's values, and the equilibrium each oscillator reached.
#include <array>
#include <cstdint>
#include <string>

#include "computations/coupling_iteration.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "screens/plot_kit.h"

namespace chorvox {

void DrawPairTitle(Platform& p, const AnimalPair& animals, int x1, int y1, int x2, int y2,
                   int size);
void ShowAnimalValues(Platform& p, const OscillatorPair& pair, ScreenRect rect);
void ShowEquilibrium(Platform& p, const OscillatorPair& pair, uint8_t oscillator, ScreenRect rect,
                     int16_t k, const EntropyTable& entropy);

// The texts the read-outs draw (code page 437).
// DrawPairTitle's line, e.g. "Tier 7(80dB) gegen Tier 12(75dB)".
std::string PairTitleText(const AnimalPair& animals);
// ShowAnimalValues' four lines of one oscillator (1 or 2).
std::array<std::string, 4> AnimalValueLines(const OscillatorPair& pair, int oscillator);
// ShowEquilibrium's three lines of one oscillator (1 or 2).
std::array<std::string, 3> EquilibriumLines(const OscillatorPair& pair, int oscillator, int16_t k,
                                            const EntropyTable& entropy);

}  // namespace chorvox
