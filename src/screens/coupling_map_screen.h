// SPDX-License-Identifier: MIT
#pragma once
#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

void DrawCouplingMapFrame(Platform& p);
// Draws the whole phase-coupling-map screen (no key wait).
void DrawCouplingMapScreen(Platform& p, const OscillatorPair& pair);
// Draws it and waits for Esc; graphics stay open.
void ShowCouplingMapScreen(Platform& p, OscillatorPair pair);

}  // namespace chorvox
