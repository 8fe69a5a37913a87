#pragma once
// The help viewer: topics of CHORVOX.HLP in a framed window over the text screen.
#include <cstdint>

#include "platform/platform.h"

namespace chorvox {

struct HelpWindowRect {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // 1-based screen columns and rows
};

void ShowHelpFromMenu(Platform& p, int32_t topic, HelpWindowRect window, bool enabled);
void ShowHelp(Platform& p, int32_t topic, HelpWindowRect window);

}  // namespace chorvox
