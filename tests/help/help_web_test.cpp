// SPDX-License-Identifier: MIT
// The shipped help texts form a web: every topic leads on, every topic can be reached from a
// menu, and a link word reads as the link on its own and always leads to the same topic.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "help/help_file.h"
#include "help/help_source.h"
#include "support/shipped_help.h"

namespace chorvox {
namespace {

struct Link {
  std::string word;  // as the viewer highlights it: back from the '@' to the blank before
  int32_t target;
};

std::vector<Link> LinksOf(const HelpTopic& topic) {
  std::string joined;
  for (int i = 1; i <= topic.lineCount; ++i) joined += topic.lines[static_cast<size_t>(i)];
  std::vector<Link> links;
  for (size_t at = joined.find('@'); at != std::string::npos; at = joined.find('@', at + 4)) {
    size_t start = at;
    while (start > 0 && joined[start - 1] != ' ') --start;
    links.push_back({joined.substr(start, at - start),
                     MarkerTopic(std::string_view(joined).substr(at + 1, 3))});
  }
  return links;
}

// Letters (code page 437 'é' included) and hyphens of a compound name, nothing else.
bool ReadsAsAWord(const std::string& word) {
  if (word.empty() || word.front() == '-' || word.back() == '-') return false;
  for (const char c : word) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalpha(u) && c != '-' && u != 0x82) return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const std::vector<int> kMenuTopics = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 90, 91, 92};

TEST(HelpWeb, EveryTopicLeadsOnAndIsReachedFromAMenu) {
  const std::map<int, HelpTopic> topics = testing::ShippedHelpTopics();
  std::set<int> reached(kMenuTopics.begin(), kMenuTopics.end());
  std::vector<int> queue = kMenuTopics;
  while (!queue.empty()) {
    const int n = queue.back();
    queue.pop_back();
    ASSERT_TRUE(topics.count(n)) << n;
    const std::vector<Link> links = LinksOf(topics.at(n));
    EXPECT_FALSE(links.empty()) << "topic " << n << " is a dead end";
    for (const Link& l : links) {
      if (reached.insert(l.target).second) queue.push_back(l.target);
    }
  }
  for (const auto& [n, topic] : topics) EXPECT_TRUE(reached.count(n)) << "topic " << n;
}

TEST(HelpWeb, LinkWordsReadAsTheLinkAndAlwaysLeadToTheSameTopic) {
  std::map<std::string, std::pair<int32_t, int>> targetOf;  // word -> (target, first topic)
  for (const auto& [n, topic] : testing::ShippedHelpTopics()) {
    for (const Link& l : LinksOf(topic)) {
      EXPECT_TRUE(ReadsAsAWord(l.word)) << "topic " << n << ": \"" << l.word << "\"";
      const auto [it, added] = targetOf.insert({Lower(l.word), {l.target, n}});
      EXPECT_TRUE(added || it->second.first == l.target)
          << "\"" << l.word << "\" leads to " << l.target << " in topic " << n << " but to "
          << it->second.first << " in topic " << it->second.second;
    }
  }
}

TEST(HelpWeb, TheLinksAStudentLooksFor) {
  const std::map<int, HelpTopic> topics = testing::ShippedHelpTopics();
  const auto links = [&](int from, int32_t to) {
    for (const Link& l : LinksOf(topics.at(from))) {
      if (l.target == to) return true;
    }
    return false;
  };
  const std::pair<int, int32_t> wanted[] = {
      // the simulation entries lead to the topic that explains the simulation
      {1, 6},
      {7, 6},
      {8, 6},
      // the help on the help from the first topic of every menu
      {1, 29},
      {4, 29},
      {10, 29},
      {90, 29},
      // the sweep range from the Bifurcation menu
      {2, 30},
      // response curve, coupling map and Poincaré map lead to each other; entropy to attraction
      {20, 21},
      {21, 20},
      {21, 23},
      {23, 21},
      {20, 23},
      {23, 20},
      {22, 31},
      {31, 22},
  };
  for (const auto& [from, to] : wanted) EXPECT_TRUE(links(from, to)) << from << " -> " << to;
}

}  // namespace
}  // namespace chorvox
