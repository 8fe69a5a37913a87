// SPDX-License-Identifier: MIT
#pragma once
// The interactive program: start-up, the main menu loop and the two sub-menu loops.
#include "platform/platform.h"

namespace chorvox {

// Runs the program on the given platform until Quit; returns the exit code (0 on Quit, the
// system's error number after a failed file operation, with one line on standard error that
// the device also shows).
int RunProgram(Platform& p);

void RunChorusingMenu(Platform& p);
void RunBifurcationMenu(Platform& p);

}  // namespace chorvox
