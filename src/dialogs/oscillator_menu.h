// SPDX-License-Identifier: MIT
#pragma once
// The OSCILLATOR A / OSCILLATOR B menu of the selection dialogs.
#include "platform/platform.h"
#include "textui/menu.h"

namespace chorvox {

// "New animal", "Periodic" (when allowed) and "Don't change" (when the oscillator has an
// animal); `which` 1 names A, 2 names B.
void BuildOscillatorMenu(Platform& p, MenuDef& menu, bool hasAnimal, bool allowPeriodic, int which);

}  // namespace chorvox
