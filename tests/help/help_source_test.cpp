// SPDX-License-Identifier: MIT
#include "help/help_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "help/help_file.h"

namespace chorvox {
namespace {

// The source covers each way a line can end: plain, with the break sign "#", with a backslash, and
// last in its topic.
TEST(HelpSource, JoinsLinesWithOneBlankExceptAfterBreakAndBackslash) {
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  ASSERT_TRUE(
      CompileHelpSource("== 1 One\nfirst line\nends here#\nword con\\\ntinued\n== 2 Two\n"
                        "see one@001\n",
                        topics, error))
      << error.message;
  const HelpTopic& t = topics.at(1);
  EXPECT_EQ(t.lines[0], "One");
  // The title sits in slot 0 and is not counted, so four text lines fill slots 1 to 4.
  ASSERT_EQ(t.lineCount, 4);
  EXPECT_EQ(t.lines[1], "first line ");
  EXPECT_EQ(t.lines[2], "ends here#");
  // The backslash is dropped and no blank is added, so "con" and "tinued" meet as one word.
  EXPECT_EQ(t.lines[3], "word con");
  EXPECT_EQ(t.lines[4], "tinued ");
  EXPECT_EQ(topics.at(2).lines[1], "see one@001 ");
}

TEST(HelpSource, RefusesWithTheLineNumber) {
  const std::string fifty = [] {
    std::string s = "== 1 Long\n";
    for (int i = 0; i < 51; ++i) s += "line\n";
    return s;
  }();
  // Lines count from 1, and the words need only be part of the message. Columns count characters,
  // not bytes: the euro sign is the 7th character of its line but starts at the 8th byte.
  struct Case {
    std::string source;
    int line;
    std::string words;
  } cases[] = {
      {fifty, 52, "more than 50 lines"},
      {"== 1 T\n" + std::string(80, 'x') + "\n", 2, "longer than 80"},
      {"== 1 " + std::string(81, 't') + "\n", 1, "title longer"},
      {"== 1 T\nna\xC3\xAFve \xE2\x82\xAC\n", 2, "character at column 7 is not in code page 437"},
      // A smiley is code page 437's picture of byte 1, which the viewer cannot write.
      {"== 1 T\nhi \xE2\x98\xBA there\n", 2,
       "character at column 4 is not in code page 437's printable set"},
      {"== 1 T\n\xC3\xA9\ttab\n", 2,
       "character at column 2 is not in code page 437's printable set"},
      {"== 1 T\nx\n== 1 U\ny\n", 3, "twice"},
      {"== x T\n", 1, "without a number"},
      {"== 1 T\nsee map@005 here\n", 2, "topic 5, which does not exist"},
      {"text first\n== 1 T\n", 1, "before the first topic"},
      {"== 1 T\n@001 starts\n", 2, "without a word"},
  };
  for (const Case& c : cases) {
    std::map<int, HelpTopic> topics;
    HelpSourceError error;
    EXPECT_FALSE(CompileHelpSource(c.source, topics, error)) << c.words;
    EXPECT_EQ(error.line, c.line) << c.words << ": " << error.message;
    EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
  }
}

TEST(HelpSource, FileHasARecordForEveryTopicUpToTheHighest) {
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  ASSERT_TRUE(CompileHelpSource("== 3 Three\nsee four@004\n== 4 Four\nhere\n", topics, error));
  const std::vector<uint8_t> bytes = HelpFileBytes(topics);
  // Topics 3 and 4 need records 0 to 4, so that topic n starts at n times the record size. Unused
  // numbers get empty records.
  ASSERT_EQ(bytes.size(), 5u * kHelpTopicBytes);
  EXPECT_TRUE(CheckHelpFile(bytes).empty());
  const HelpTopic back = DecodeHelpTopic(bytes.data() + 3 * kHelpTopicBytes);
  EXPECT_EQ(back.lines[0], "Three");
  EXPECT_EQ(back.lines[1], "see four@004 ");
  EXPECT_EQ(DecodeHelpTopic(bytes.data()).lineCount, 0);

  // Three separate kinds of damage, each to be reported once. The cut takes only the last byte of
  // topic 4's record, so its title length is still there and must be reported despite the wrong
  // size.
  std::vector<uint8_t> damaged = bytes;
  damaged[3 * kHelpTopicBytes + 4] = 60;  // line count
  damaged[4 * kHelpTopicBytes + 6] = 90;  // title length
  damaged.resize(damaged.size() - 1);     // truncated
  const auto problems = CheckHelpFile(damaged);
  EXPECT_EQ(problems.size(), 3u);  // size, line count, title length
}

// The shipped help source compiles, and every topic a menu opens exists with a title.
TEST(HelpSource, ShippedSourceCoversEveryMenuTopic) {
  // Read in binary so that the compiler sees the file's bytes unchanged.
  std::ifstream in(std::string(CHORVOX_SOURCE_DIR) + "/data/help.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  ASSERT_TRUE(CompileHelpSource(source, topics, error)) << error.line << ": " << error.message;
  // This list is kept by hand: a topic newly opened by a menu must be added here to be covered.
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 90, 91, 92}) {
    // Stops the test before at() would throw for a missing topic.
    ASSERT_TRUE(topics.count(t)) << t;
    EXPECT_FALSE(topics.at(t).lines[0].empty());
    EXPECT_GT(topics.at(t).lineCount, 0);
  }
}

}  // namespace
}  // namespace chorvox
