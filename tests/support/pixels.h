// SPDX-License-Identifier: MIT
#pragma once
// Pixel sets of the graphics surface, in screen coordinates.
#include <set>
#include <utility>

#include "platform/surface.h"

namespace chorvox::testing {

using PixelSet = std::set<std::pair<int, int>>;

// Screen pixels of a colour (any colour but 0 when colour is -1).
inline PixelSet Lit(const Surface& s, int colour = -1) {
  PixelSet out;
  for (int y = 0; y < Surface::kHeight; ++y) {
    for (int x = 0; x < Surface::kWidth; ++x) {
      const int p = s.ScreenPixel(x, y);
      if (colour < 0 ? p != 0 : p == colour) out.insert({x, y});
    }
  }
  return out;
}

inline PixelSet Span(int x1, int x2, int y) {
  PixelSet out;
  for (int x = x1; x <= x2; ++x) out.insert({x, y});
  return out;
}

}  // namespace chorvox::testing
