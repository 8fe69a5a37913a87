// SPDX-License-Identifier: MIT
#pragma once
// Where a menu entry's help topic is shown.

namespace chorvox {

struct HelpWindowRect {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // 1-based screen columns and rows
};

}  // namespace chorvox
