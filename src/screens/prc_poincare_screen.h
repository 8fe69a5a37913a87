// SPDX-License-Identifier: MIT
#pragma once
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

void QuitLegend(Platform& p);
// Draws the whole PRC and Poincaré screen (no key wait).
void DrawPrcPoincareScreen(Platform& p, const OscillatorPair& pair);
// Draws it and waits for Esc; graphics stay open.
void ShowPrcPoincareScreen(Platform& p, OscillatorPair pair);

}  // namespace chorvox
