// SPDX-License-Identifier: MIT
#pragma once
// The phase coupling map: A's response curve against B's mirrored one, with the axes of both
// oscillators, in one rectangle of the screen.
#include "model/oscillator.h"
#include "platform/platform.h"
#include "screens/plot_kit.h"

namespace chorvox {

void PlotCouplingMap(Platform& p, OscillatorPair pair, ScreenRect rect);

}  // namespace chorvox
