// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_file.h"
#include "platform/cp437.h"

namespace chorvox {
namespace {

// Slot 0 holds the title; the increment before each store puts the body at index 1 onward and
// leaves lineCount at the last used slot.
HelpTopic MakeTopic(const std::string& title, const std::vector<std::string>& lines) {
  HelpTopic t;
  t.lines[0] = title;
  for (const std::string& l : lines) t.lines[++t.lineCount] = l;
  return t;
}

std::vector<std::string> Reflow(const HelpTopic& topic, int width, uint16_t* last = nullptr) {
  std::vector<std::string> records;
  const uint16_t lastRecord =
      ReflowHelpTopic(topic, width, [&](std::string_view r) { records.emplace_back(r); });
  if (last) *last = lastRecord;
  // The return value is the index of the last record, not a count, so it must be one less than the
  // number of callbacks.
  EXPECT_EQ(lastRecord + 1u, records.size());
  return records;
}

// Each '#' closes its paragraph and adds one empty record. The trailing one therefore yields
// record 5.
TEST(PageBuilder, TwoSentencesWithParagraphBreaks) {
  uint16_t last = 0;
  const auto r = Reflow(MakeTopic("Title", {"First sentence.#Second sentence.#"}), 40, &last);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(r, (std::vector<std::string>{"Title", "\xDF\xDF\xDF\xDF", "First sentence.", "",
                                         "Second sentence.", ""}));
}

// All 21 characters fit into 40, yet the break still falls at the last blank, which leaves "here"
// alone.
TEST(PageBuilder, ShortSentenceSplitsOffItsLastWord) {
  const auto r = Reflow(MakeTopic("T", {"A short sentence here"}), 40);
  EXPECT_EQ(r, (std::vector<std::string>{"T", "", "A short sentence", "here"}));
}

// Source lines are joined without a separator, so "coup" and "ling" form one word. The final "here
// now" splits although it has only 8 characters.
TEST(PageBuilder, WordContinuedOnTheNextSourceLine) {
  // A word that ends exactly at the width is still wrapped: the candidate holds no blank after it.
  const auto r = Reflow(MakeTopic("T", {"the coup", "ling map is drawn here now"}), 13);
  EXPECT_EQ(r, (std::vector<std::string>{"T", "", "the coupling", "map is drawn", "here", "now"}));
}

TEST(PageBuilder, MarkerNeverCountsTowardTheWidth) {
  // Without the marker "see map here " is 13 visible characters, so the line breaks after "here".
  const auto r = Reflow(MakeTopic("T", {"see map@021 here and more"}), 13);
  ASSERT_GE(r.size(), 3u);
  // The record keeps its marker for the viewer: 16 bytes, of which 12 are visible.
  EXPECT_EQ(r[2], "see map@021 here");
}

TEST(PageBuilder, MarkerIsNeverSplitBetweenRecords) {
  for (int width = 1; width <= 30; ++width) {
    const auto r = Reflow(MakeTopic("T", {"a verylongkeywordhere@007 and another@012 end"}), width);
    // Records 0 and 1 are title and underline, so the body starts at 2. A marker needs its '@' and
    // three digits in one record, and may not open a record, which would part it from its keyword.
    for (size_t i = 2; i < r.size(); ++i) {
      const size_t at = r[i].find('@');
      if (at != std::string::npos) {
        EXPECT_LE(at + 4, r[i].size()) << "width " << width << " record " << r[i];
      }
      EXPECT_NE(r[i].rfind("@", 0), 0u) << "width " << width;
    }
  }
}

TEST(PageBuilder, WordLongerThanTheWidthIsCutHard) {
  const auto r = Reflow(MakeTopic("T", {"abcdefghijklmnop qr"}), 6);
  // The 16 letters are cut as 6, 6 and 4; normal wrapping then resumes at the blank before "qr".
  EXPECT_EQ(r, (std::vector<std::string>{"T", "", "abcdef", "ghijkl", "mnop", "qr"}));
}

TEST(PageBuilder, HardCutKeepsTheMarkerWhole) {
  const auto r = Reflow(MakeTopic("T", {"abcdef@012ghij"}), 4);
  // "ef@012gh" is 8 bytes but 4 visible characters, exactly the width.
  EXPECT_EQ(r, (std::vector<std::string>{"T", "", "abcd", "ef@012gh", "ij"}));
}

TEST(PageBuilder, UnderlineIsOneShorterThanTheTitle) {
  const auto r = Reflow(MakeTopic("Twelve chars", {"x"}), 20);
  EXPECT_EQ(r[1], std::string(11, '\xDF'));
  // A one-letter title gives an empty underline, but the record is still emitted.
  EXPECT_EQ(Reflow(MakeTopic("A", {"x"}), 20)[1], "");
}

TEST(PageBuilder, MarkerTopicValues) {
  EXPECT_EQ(MarkerTopic("017"), 17);
  EXPECT_EQ(MarkerTopic(" 17"), 17);
  EXPECT_EQ(MarkerTopic("  9"), 9);
  // Blanks are accepted only as padding in front; a letter or an inner blank makes the whole value
  // 0 instead of a partial number.
  EXPECT_EQ(MarkerTopic("x12"), 0);
  EXPECT_EQ(MarkerTopic("1 2"), 0);
}

}  // namespace
}  // namespace chorvox
