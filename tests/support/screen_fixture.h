// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of the screen tests: a platform on the headless device with the graphics
// screen open, hand-filled oscillator pairs and pixel queries in screen coordinates.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "model/animal_file.h"
#include "model/oscillator.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "screens/plot_kit.h"
#include "support/golden.h"
#include "support/oscillators.h"
#include "support/test_animals.h"

namespace chorvox::testing {

struct Bounds {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < 0; }
  void Add(int x, int y) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
};

class ScreenTest : public ::testing::Test {
 public:
  ScreenTest() : device_(std::make_unique<HeadlessDevice>()), p_(*device_) { OpenGraphics(p_); }

  int Pixel(int x, int y) const { return p_.gfx.ScreenPixel(x, y); }

  // Every non-black pixel inside the screen rectangle (inclusive).
  Bounds Ink(int x1, int y1, int x2, int y2) const {
    Bounds b;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Pixel(x, y) != 0) b.Add(x, y);
    return b;
  }
  bool RowHasInk(int y, int x1, int x2) const {
    for (int x = x1; x <= x2; ++x)
      if (Pixel(x, y) != 0) return true;
    return false;
  }
  // Number of pixels outside the screen rectangle (inclusive) that are not black.
  int InkOutside(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = 0; y < Surface::kHeight; ++y)
      for (int x = 0; x < Surface::kWidth; ++x)
        if ((x < x1 || x > x2 || y < y1 || y > y2) && Pixel(x, y) != 0) ++n;
    return n;
  }
  int CountColour(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Pixel(x, y) == colour) ++n;
    return n;
  }

  std::unique_ptr<HeadlessDevice> device_;
  Platform p_;
};

}  // namespace chorvox::testing
