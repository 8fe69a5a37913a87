// SPDX-License-Identifier: MIT
#include "help/help_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "help/help_file.h"
#include "help/help_source.h"
#include "platform/errors.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "support/program_run.h"

namespace chorvox {
namespace {

using chorvox::testing::ScratchDir;

// Topic 1 has three keywords on its first page; topic 5 holds records "R2", "R4", ... "R24"
// with empty records between them, so its last record is 25.
constexpr const char* kSource =
    "== 1 First topic\n"
    "alpha@002 beta@003 gamma@005 end\n"
    "== 2 Second topic\n"
    "back to first@001 please\n"
    "== 3 Third topic\n"
    "third text\n"
    "== 5 Paged topic\n"
    "R2#R4#R6#R8#R10#R12#R14#R16#R18#R20#R22#R24#\n"
    "== 6 Exact pages\n"
    "R2#R4#R6#R8#R10#R12#R14#R16#R18#R20\n";

void WriteHelpFile() {
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  ASSERT_TRUE(CompileHelpSource(kSource, topics, error)) << error.message;
  const std::vector<uint8_t> bytes = HelpFileBytes(topics);
  FILE* f = std::fopen(kHelpFileName, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Row(const TextPage& t, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(t.CharAt(c, row)));
  return s;
}

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHelpFile();
    // Something recognisable under the help window.
    platform_.text.SetTextBackground(4);
    platform_.text.ClearScreen();
    platform_.text.GotoXY(1, 1);
    platform_.text.Write("desktop under the help");
    platform_.text.ReadScreenBuffer(before_);
  }
  // Shows the help with the given keys; true when the viewer closed by itself.
  bool Show(int32_t topic, HelpWindowRect window, const std::string& keys) {
    device_.AddKeys(keys);
    try {
      ShowHelp(platform_, topic, window);
    } catch (const ScriptEnded&) {
      return false;
    }
    return true;
  }
  bool ScreenAsBefore() const {
    uint8_t now[TextPage::kPageBytes];
    platform_.text.ReadScreenBuffer(now);
    return std::equal(now, now + TextPage::kPageBytes, before_);
  }

  ScratchDir dir_{false};
  HeadlessDevice device_;
  Platform platform_{device_};
  uint8_t before_[TextPage::kPageBytes];
  const HelpWindowRect small_{5, 11, 74, 23};
};

TEST_F(HelpViewer, WindowTextAreaAndKeyBar) {
  EXPECT_FALSE(Show(1, small_, ""));
  const TextPage& t = platform_.text;
  EXPECT_EQ(Row(t, 11, 36, 41), " HELP ");  // window column (x2 - x1) div 2 - 2 = 32
  EXPECT_EQ(t.CharAt(6, 11), 0xC9);         // the box starts in the window's column 2
  EXPECT_EQ(Row(t, 12, 9, 19), "First topic");
  EXPECT_EQ(t.AttrAt(9, 12), 0x0B);
  EXPECT_EQ(Row(t, 14, 9, 13), "alpha");
  EXPECT_EQ(t.AttrAt(9, 14), 0x1E);   // highlighted keyword: yellow on blue
  EXPECT_EQ(t.AttrAt(15, 14), 0x0E);  // other keyword: yellow on black
  EXPECT_EQ(Row(t, 24, 1, 14), " Page Up/Down ");
  EXPECT_EQ(t.AttrAt(2, 24), 0x34);
  EXPECT_EQ(t.AttrAt(15, 24), 0x30);
  EXPECT_EQ(Row(t, 25, 66, 75), "Close help");
}

TEST_F(HelpViewer, PagingKeepsTheLastPageFull) {
  const struct {
    std::string keys;
    std::string topRow;
  } cases[] = {
      {"", "Paged"},
      {"PgDn", "R10"},
      {"PgDn PgDn", "R16"},
      {"PgDn PgDn PgDn", "R16"},
      {"PgDn PgDn PgUp", "R6"},
      {"PgDn PgDn PgUp PgUp", "Paged"},
      {"PgUp", "Paged"},
  };
  for (const auto& c : cases) {
    platform_.text.WriteScreenBuffer(before_);
    EXPECT_FALSE(Show(5, small_, c.keys));
    EXPECT_EQ(Row(platform_.text, 12, 9, 8 + static_cast<int>(c.topRow.size())), c.topRow)
        << c.keys;
  }
  // The last page shows records 16..25: R16 at the top, R24 on the ninth row.
  platform_.text.WriteScreenBuffer(before_);
  EXPECT_FALSE(Show(5, small_, "PgDn PgDn"));
  EXPECT_EQ(Row(platform_.text, 20, 9, 11), "R24");
}

// Records 0..20: a last record that lies one page height after the first page's top must
// still be reached by paging.
TEST_F(HelpViewer, PagingReachesALastRecordAWholePageOn) {
  uint16_t lastRecord = 0;
  BuildHelpPages(6, 61, lastRecord);
  ASSERT_EQ(lastRecord, 20);
  EXPECT_FALSE(Show(6, small_, "PgDn"));
  EXPECT_EQ(Row(platform_.text, 12, 9, 11), "R10");
  platform_.text.WriteScreenBuffer(before_);
  EXPECT_FALSE(Show(6, small_, "PgDn PgDn"));
  EXPECT_EQ(Row(platform_.text, 12, 9, 11), "   ");  // records 11..20, the page full
  EXPECT_EQ(Row(platform_.text, 13, 9, 11), "R12");
  EXPECT_EQ(Row(platform_.text, 21, 9, 11), "R20");
  platform_.text.WriteScreenBuffer(before_);
  EXPECT_FALSE(Show(6, small_, "PgDn PgDn PgDn"));
  EXPECT_EQ(Row(platform_.text, 21, 9, 11), "R20");
}

TEST_F(HelpViewer, TabCyclesOverThreeKeywords) {
  const struct {
    std::string keys;
    int highlightedColumn;
  } cases[] = {{"", 9}, {"Tab", 15}, {"Tab Tab", 20}, {"Tab Tab Tab", 9}};
  for (const auto& c : cases) {
    platform_.text.WriteScreenBuffer(before_);
    EXPECT_FALSE(Show(1, small_, c.keys));
    for (int col : {9, 15, 20}) {
      EXPECT_EQ(platform_.text.AttrAt(col, 14), col == c.highlightedColumn ? 0x1E : 0x0E)
          << c.keys << " column " << col;
    }
  }
}

TEST_F(HelpViewer, FollowingALinkAndComingBackKeepsTheKeywordNumber) {
  EXPECT_FALSE(Show(1, small_, "Tab Enter"));
  EXPECT_EQ(Row(platform_.text, 12, 9, 19), "Third topic");
  platform_.text.WriteScreenBuffer(before_);
  EXPECT_FALSE(Show(1, small_, "Tab Enter F1"));
  EXPECT_EQ(Row(platform_.text, 12, 9, 19), "First topic");
  EXPECT_EQ(platform_.text.AttrAt(15, 14), 0x1E);  // still the second keyword
}

TEST_F(HelpViewer, EscFromALinkedTopicClosesEverything) {
  EXPECT_TRUE(Show(1, small_, "Enter Esc"));
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(HelpViewer, F1OnTheFirstTopicCloses) {
  EXPECT_TRUE(Show(1, small_, "Tab F1"));
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(HelpViewer, ZoomAndBack) {
  EXPECT_FALSE(Show(1, small_, "F5"));
  EXPECT_EQ(Row(platform_.text, 3, 5, 15), "First topic");  // zoomed area from column 5, row 3
  EXPECT_EQ(Row(platform_.text, 2, 37, 42), " HELP ");
  platform_.text.WriteScreenBuffer(before_);
  EXPECT_FALSE(Show(1, small_, "Tab F5 F5"));
  EXPECT_EQ(Row(platform_.text, 12, 9, 19), "First topic");
  EXPECT_EQ(platform_.text.AttrAt(9, 14), 0x1E);  // first keyword again
  EXPECT_EQ(Row(platform_.text, 1, 1, 22), "desktop under the help");
}

TEST_F(HelpViewer, TopicBeyondTheEndIsAnError) {
  try {
    Show(40, small_, "");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.file(), kHelpFileName);
    EXPECT_NE(e.errorNumber(), 0);
  }
}

}  // namespace
}  // namespace chorvox
