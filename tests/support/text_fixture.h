// SPDX-License-Identifier: MIT
#pragma once
// A platform on the headless device for the shell's tests, with helpers to read the screen.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless_device.h"
#include "platform/platform.h"

namespace chorvox::testing {

// `count` characters of the screen from (column, row), as UTF-8.
inline std::string ScreenTextOf(const Platform& pl, int column, int row, int count) {
  std::string cp;
  for (int i = 0; i < count; ++i) cp.push_back(static_cast<char>(pl.text.CharAt(column + i, row)));
  return Utf8FromCp437(cp);
}

inline std::vector<int> Corners(const TextWindow& w) {
  return {w.x1, w.y1, w.x2, w.y2};
}

class ShellTest : public ::testing::Test {
 protected:
  HeadlessDevice device;
  Platform p{device};

  void Keys(std::string_view tokens) { device.AddKeys(tokens); }

  // `count` characters of the screen from (column, row), as UTF-8.
  std::string ScreenText(int column, int row, int count) const {
    return ScreenTextOf(p, column, row, count);
  }

  int Beeps() const {
    int n = 0;
    for (const SoundEvent& e : device.Sounds()) n += e.frequencyHz == 1000 ? 1 : 0;
    return n;
  }
};

inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

inline uint8_t Attr(int foreground, int background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

}  // namespace chorvox::testing
