// SPDX-License-Identifier: MIT
// Links followed in a row in the help viewer nest only so deep: a topic that links to itself,
// followed again and again (a held Enter key), once overran the stack after some 70000 links.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "help/help_file.h"
#include "support/program_run.h"
#include "support/screen_probe.h"

namespace chorvox::testing {
namespace {

std::string Repeat(const char* key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += std::string(key) + " ";
  return keys;
}

TEST(HelpDepth, LinksBeyondTheDepthReplaceTheTopicShown) {
  ScratchDir dir;
  HelpTopic loop;
  loop.lineCount = 1;
  loop.lines[0] = "Chorusing";
  loop.lines[1] = "Again@001 and again. ";
  std::string bytes(2 * kHelpTopicBytes, '\0');
  EncodeHelpTopic(HelpTopic{}, 0, reinterpret_cast<uint8_t*>(&bytes[0]));
  EncodeHelpTopic(loop, 1, reinterpret_cast<uint8_t*>(&bytes[kHelpTopicBytes]));
  std::ofstream("CHORVOX.HLP", std::ios::binary) << bytes;

  // 600 links followed keep 500 topics to go back through with F1.
  const std::string followed = "F1 " + Repeat("Enter", 600);
  const ProgramRun inside = RunKeys(followed + Repeat("F1", 499));
  EXPECT_TRUE(inside.scriptEnded);
  EXPECT_EQ(probe::Classify(inside.platform->text, inside.platform->gfx),
            probe::Screen::kHelpViewer);
  const ProgramRun out = RunKeys(followed + Repeat("F1", 500));
  EXPECT_TRUE(out.scriptEnded);
  EXPECT_EQ(probe::Classify(out.platform->text, out.platform->gfx), probe::Screen::kMainMenu);
}

}  // namespace
}  // namespace chorvox::testing
