// SPDX-License-Identifier: MIT
// The shipped help as a reader meets it: the Contents topic reaches every topic and every
// topic a menu opens leads to it; every title fits the narrowest help window; and the words
// for what a pair settles into keep one meaning in the help, the guide, the lesson sheets
// and the manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "help/help_source.h"
#include "platform/cp437.h"
#include "support/shipped_help.h"
#include "textui/menu.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;

constexpr int kContents = 15;
constexpr int kGlossary = 16;
constexpr int kScreenLabels = 17;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<int32_t> Targets(const HelpTopic& topic) {
  std::set<int32_t> targets;
  for (const auto& [target, line] : TopicLinks(topic)) targets.insert(target);
  return targets;
}

// A topic's text as the viewer shows it (markers left out, paragraph breaks as full stops),
// in UTF-8.
std::string VisibleText(const HelpTopic& topic) {
  std::string joined;
  for (int i = 1; i <= topic.lineCount; ++i) joined += topic.lines[static_cast<size_t>(i)];
  std::string visible;
  for (size_t k = 0; k < joined.size(); ++k) {
    if (joined[k] == '@') {
      k += 3;
    } else {
      visible += joined[k] == '#' ? std::string(". ") : std::string(1, joined[k]);
    }
  }
  return Utf8FromCp437(visible);
}

TEST(HelpText, NoTopicIsAnIsland) {
  const std::map<int, HelpTopic> topics = testing::ShippedHelpTopics();
  ASSERT_TRUE(topics.count(kContents));
  const std::set<int32_t> listed = Targets(topics.at(kContents));
  for (const auto& [n, topic] : topics) {
    EXPECT_TRUE(n == kContents || listed.count(n)) << "Contents does not list topic " << n;
  }
  for (const HelpRef& entry : testing::MenuHelpRefs()) {
    ASSERT_TRUE(topics.count(entry.topic)) << entry.topic;
    EXPECT_TRUE(Targets(topics.at(entry.topic)).count(kContents))
        << "topic " << entry.topic << " (opened by a menu) does not link Contents";
  }
  // Everything is reached from Contents by following links.
  std::set<int32_t> reached{kContents};
  std::vector<int32_t> queue{kContents};
  while (!queue.empty()) {
    const int32_t n = queue.back();
    queue.pop_back();
    for (const int32_t t : Targets(topics.at(n))) {
      if (reached.insert(t).second) queue.push_back(t);
    }
  }
  for (const auto& [n, topic] : topics) EXPECT_TRUE(reached.count(n)) << "topic " << n;
}

// Every topic can be reached from every help window, so every title must fit the narrowest.
TEST(HelpText, EveryTitleFitsTheNarrowestHelpWindow) {
  int narrowest = 80;
  for (const HelpRef& entry : testing::MenuHelpRefs()) {
    narrowest = std::min(narrowest, entry.window.x2 - entry.window.x1 - 8);
  }
  for (const auto& [n, topic] : testing::ShippedHelpTopics()) {
    EXPECT_LE(static_cast<int>(topic.lines[0].size()), narrowest)
        << "topic " << n << ": \"" << Utf8FromCp437(topic.lines[0]) << "\"";
  }
}

// The German screen labels and the words of the regimes, each explained where a reader
// looks for them.
TEST(HelpText, TheGlossaryAndTheScreenLabelsHoldTheirWords) {
  const std::map<int, HelpTopic> topics = testing::ShippedHelpTopics();
  const std::string glossary = VisibleText(topics.at(kGlossary));
  for (const char* word :
       {"Synchrony", "Alternation", "calling in turn", "Locking at a phase relation", "n:m locking",
        "Period-two cycle", "Drift", "Bistability"}) {
    EXPECT_NE(glossary.find(word), std::string::npos) << word;
  }
  const std::string labels = VisibleText(topics.at(kScreenLabels));
  for (const char* label :
       {"\"Tier", "gegen", "\"Intr. Interv.\"", "\"Sprung\"", "\"Diskret\"",
        "\"Gleichgewicht nach maximal N Iterationen.\"", "\"Entropie im Gleichgewicht"}) {
    EXPECT_NE(labels.find(label), std::string::npos) << label;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The phrasings that gave one word two meanings. Alternation is calling in turn: never a
// cycle of two phases of the return map (a "period-two cycle") and never drift.
const struct Phrasing {
  const char* why;
  std::regex pattern;
} kForbidden[] = {
    {"alternation is calling in turn, not a period-two cycle",
     std::regex(
         R"(alternat\w*[^.;:|]{0,40}(period[- ]two|two[- ]cycle|rectangle|two phases|two values))")},
    {"alternation is calling in turn, not a period-two cycle",
     std::regex(
         R"((period[- ]two|two[- ]cycle|rectangle|two phases|two values)[^.;:|]{0,40}alternat)")},
    {"phases that switch from call to call do not alternate: that is a period-two cycle",
     std::regex(R"(phases? alternat|alternat\w* (between )?(two )?phases)")},
    {"alternation is a locking, not drift", std::regex(R"(alternat\w*,?( or| and)? (a )?drift)")},
    {"a cycle of two phases is a period-two cycle", std::regex(R"(\btwo-cycle|\b2-cycle)")},
};

// A map of at most 200 phase steps shows no true chaos: every sentence that names chaos
// denies it.
bool AffirmsChaos(const std::string& sentence) {
  if (sentence.find("chao") == std::string::npos) return false;
  for (const char* no : {"no ", "not", "cannot", "never"}) {
    if (sentence.find(no) != std::string::npos) return false;
  }
  return true;
}

std::vector<std::string> Breaches(const std::string& text) {
  std::string flat = Lower(text);
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  std::vector<std::string> found;
  for (const Phrasing& f : kForbidden) {
    for (auto it = std::sregex_iterator(flat.begin(), flat.end(), f.pattern);
         it != std::sregex_iterator(); ++it) {
      found.push_back(std::string(f.why) + ": \"" + it->str() + "\"");
    }
  }
  size_t begin = 0;
  for (size_t i = 0; i <= flat.size(); ++i) {
    if (i == flat.size() || flat[i] == '.' || flat[i] == '|') {
      const std::string sentence = flat.substr(begin, i - begin);
      if (AffirmsChaos(sentence)) found.push_back("chaos is not denied: \"" + sentence + "\"");
      begin = i + 1;
    }
  }
  return found;
}

// The phrasings the help and the guide once had are found; their mended forms are not.
TEST(HelpText, TheRulesFindTheOldPhrasings) {
  const struct {
    std::string text;
    size_t breaches;
  } cases[] = {
      {"Two points are a period-two alternation or two locked states.", 1},
      {"A closed rectangle is a cycle of two phases, an alternation.", 1},
      {"Two points are either an alternation, the phase switching between two values.", 1},
      {"Alternation or a drifting offset shows as ticks that slide against each other.", 1},
      {"A closed rectangle is a two-cycle (the phases alternate).", 3},
      {"The columns look chaotic here.", 1},
      {"They call in turn (alternation). A closed rectangle is a period-two cycle.", 0},
      {"Synchrony, alternation or calling in turn, locking at a phase relation, n:m locking, "
       "period-two cycle, drift, bistability.",
       0},
      {"There is no true chaos: every trajectory repeats.", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> found = Breaches(c.text);
    std::string all;
    for (const std::string& b : found) all += "\n  " + b;
    EXPECT_EQ(found.size(), c.breaches) << c.text << all;
  }
}

TEST(HelpText, TheRegimesKeepOneMeaningEverywhere) {
  std::map<std::string, std::string> texts;
  for (const auto& [n, topic] : testing::ShippedHelpTopics()) {
    texts["help topic " + std::to_string(n)] = VisibleText(topic);
  }
  const fs::path source = CHORVOX_SOURCE_DIR;
  texts["README.md"] = ReadText(source / "README.md");
  texts["packaging/chorvox.h2m"] = ReadText(source / "packaging/chorvox.h2m");
  for (const auto& entry : fs::directory_iterator(source / "docs/lessons")) {
    texts[entry.path().filename().string()] = ReadText(entry.path());
  }
  for (const auto& [where, text] : texts) {
    for (const std::string& breach : Breaches(text)) ADD_FAILURE() << where << ": " << breach;
  }
}

}  // namespace
}  // namespace chorvox
