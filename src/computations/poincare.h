// SPDX-License-Identifier: MIT
#pragma once
// Response-curve and Poincaré computations on the response tables of a pair.
#include <array>
#include <cstdint>

#include "computations/coupling_iteration.h"
#include "model/oscillator.h"

namespace chorvox {

using PoincareMap = std::array<uint16_t, kMaxPhaseSteps>;

uint16_t CouplingMapStep(const OscillatorPair& pair, uint8_t oscillator, uint16_t step);
void BuildPoincareMap(const OscillatorPair& pair, uint8_t oscillator, PoincareMap& map);
int16_t CycleDeviationSteps(const Oscillator& osc, uint16_t step);
// s is a cobweb step: on the equilibrium set and not a fixed point of the map.
inline bool IsCobwebStep(const LastReached& lastReached, int16_t iterationsToEquilibrium,
                         const PoincareMap& map, int s) {
  return lastReached[static_cast<size_t>(s)] >= iterationsToEquilibrium &&
         map[static_cast<size_t>(s)] != s;
}

}  // namespace chorvox
