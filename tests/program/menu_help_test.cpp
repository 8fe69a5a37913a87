// SPDX-License-Identifier: MIT
// F1 on every menu entry opens the shipped help topic written for that entry, in the entry's
// window.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "support/program_run.h"

namespace chorvox {
namespace {

using chorvox::testing::RunKeys;
using chorvox::testing::ScratchDir;

std::string Text(const TextPage& t, int column, int row, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>(t.CharAt(column + i, row)));
  return Utf8FromCp437(s);
}

TEST(MenuHelp, EveryEntryOpensItsTopic) {
  const std::string twoAnimalsThenNew = "C P Enter Enter Enter Enter Esc N ";
  const struct {
    std::string keys;
    int x1, y1;  // the entry's help window
    std::string title;
  } cases[] = {
      {"F1", 30, 3, "Chorusing"},
      {"Down F1", 30, 3, "Bifurcation"},
      {"Down Down F1", 30, 3, "Quit"},
      {"C F1", 5, 11, "Phase-Coupling-Map"},
      {"C Down F1", 5, 12, "PRCs + Poincaré Maps"},
      {"C Down Down F1", 5, 13, "Simulation"},
      {"C Up Up Up F1", 5, 2, "Simulation + PCM"},
      {"C Up Up F1", 5, 2, "Sim + PRC + Poincaré"},
      {"C Up F1", 5, 2, "New oscillators"},
      {"B F1", 5, 2, "Coupled Phases"},
      {"B Down F1", 5, 2, "Cycle Length"},
      {"B Down Down F1", 5, 2, "Oscillator A"},
      {"B Up Up F1", 5, 2, "Oscillator B"},
      {"B Up F1", 5, 2, "Oscillators and range"},
      {"C P F1", 40, 5, "New animal"},
      {"C P Down F1", 40, 5, "Periodic"},
      {twoAnimalsThenNew + "Up F1", 50, 5, "Don't change"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto run = RunKeys(c.keys);
    ASSERT_TRUE(run.scriptEnded) << c.keys;
    const TextPage& t = run.platform->text;
    // The framed window with " HELP " on its top line, the title at the text area's corner.
    EXPECT_EQ(Text(t, c.x1 + 1, c.y1, 1), "╔") << c.keys;
    EXPECT_EQ(Text(t, c.x1 + 4, c.y1 + 1, Cp437(c.title).size() + 1), c.title + " ") << c.keys;
  }
}

}  // namespace
}  // namespace chorvox
