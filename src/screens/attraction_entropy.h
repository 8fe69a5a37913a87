// SPDX-License-Identifier: MIT
#pragma once
// The attraction and entropy plots of the coupled iteration of one oscillator: where the
// trajectories from every start step last landed, and how their entropy fell.
#include <cstdint>

#include "computations/coupling_iteration.h"
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

// Oscillator 1 in the upper half of the right side, 2 in the lower; k iterations.
void PlotAttraction(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                    const LastReached& lastReached);
void PlotEntropy(Platform& p, const OscillatorPair& pair, int oscillator, int16_t k,
                 const EntropyTable& entropy);

}  // namespace chorvox
