// SPDX-License-Identifier: MIT
// Every line of the shipped help can be read by paging: for every menu entry, its topic and
// every topic reached from it by links, in the entry's help window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/oscillator_menu.h"
#include "help/help_file.h"
#include "help/help_source.h"
#include "help/help_viewer.h"
#include "program/menu_tables.h"
#include "support/program_run.h"
#include "textui/menu.h"

namespace chorvox {
namespace {

using chorvox::testing::ScratchDir;

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A page file record as the viewer shows it: keyword markers left out.
std::string Visible(std::string_view record) {
  std::string s;
  for (size_t i = 0; i < record.size(); ++i) {
    if (record[i] == '@') {
      i += 3;
      continue;
    }
    s.push_back(record[i]);
  }
  return TrimRight(s);
}

struct EntryHelp {
  std::string menu;
  int entry;
  HelpRef help;
};

// The help reference of every entry of the four menus, as their builders set them.
std::vector<EntryHelp> EveryMenuEntry() {
  HeadlessDevice device;
  Platform p(device);
  std::vector<EntryHelp> out;
  const auto take = [&](const std::string& name, const MenuDef& menu) {
    for (int i = 1; i <= menu.count; ++i) out.push_back({name, i, menu.help[i]});
  };
  MenuDef menu;
  BuildMainMenu(p, menu);
  take("main", menu);
  BuildChorusingMenu(p, menu);
  take("chorusing", menu);
  BuildBifurcationMenu(p, menu);
  take("bifurcation", menu);
  BuildOscillatorMenu(p, menu, true, true, 1);
  take("oscillator", menu);
  return out;
}

// The topic and every topic reached from it by links, in the order first met.
std::vector<int32_t> TopicWeb(int32_t start) {
  std::vector<int32_t> order{start};
  std::set<int32_t> seen{start};
  for (size_t k = 0; k < order.size(); ++k) {
    for (const auto& [target, line] : TopicLinks(ReadHelpTopic(kHelpFileName, order[k]))) {
      if (seen.insert(target).second) order.push_back(target);
    }
  }
  return order;
}

// The records of a topic's page file at text width w.
std::vector<std::string> VisibleRecords(int32_t topic, int w) {
  std::vector<std::string> records;
  ReflowHelpTopic(ReadHelpTopic(kHelpFileName, topic), w,
                  [&](std::string_view r) { records.push_back(Visible(r)); });
  return records;
}

// The text area's rows after the viewer was opened and paged down `pages` times.
std::vector<std::string> AreaAfterPaging(int32_t topic, const HelpWindowRect& window, int h,
                                         int pages) {
  HeadlessDevice device;
  Platform p(device);
  std::string keys;
  for (int k = 0; k < pages; ++k) keys += "PgDn ";
  device.AddKeys(keys);
  try {
    ShowHelp(p, topic, window);
  } catch (const ScriptEnded&) {
  }
  std::vector<std::string> rows;
  for (int y = window.y1 + 1; y <= window.y1 + h; ++y) {
    std::string row;
    for (int x = window.x1 + 4; x <= window.x2 - 4; ++x) {
      row.push_back(static_cast<char>(p.text.CharAt(x, y)));
    }
    rows.push_back(TrimRight(row));
  }
  return rows;
}

// The first record of the page that shows these rows; -1 when no page or several match.
int PageStart(const std::vector<std::string>& rows, const std::vector<std::string>& records) {
  int found = -1;
  for (size_t first = 0; first < records.size(); ++first) {
    bool same = true;
    for (size_t i = 0; i < rows.size() && same; ++i) {
      const size_t r = first + i;
      same = rows[i] == (r < records.size() ? records[r] : std::string());
    }
    if (!same) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(first);
  }
  return found;
}

TEST(HelpReach, EveryRecordOfEveryMenuTopicAndItsLinksCanBePagedTo) {
  ScratchDir dir;
  std::set<std::pair<int32_t, std::pair<int, int>>> checked;  // topic at (w, h)
  const std::vector<EntryHelp> entries = EveryMenuEntry();
  ASSERT_EQ(entries.size(), 17u);
  for (const EntryHelp& e : entries) {
    HeadlessDevice device;
    Platform p(device);
    int w = 0, h = 0;
    SetHelpTextArea(p, e.help.window, true, w, h);
    for (const int32_t topic : TopicWeb(e.help.topic)) {
      if (!checked.insert({topic, {w, h}}).second) continue;
      const std::string where = e.menu + " entry " + std::to_string(e.entry) + ", topic " +
                                std::to_string(topic) + " at " + std::to_string(w) + "x" +
                                std::to_string(h);
      const std::vector<std::string> records = VisibleRecords(topic, w);
      std::vector<bool> shown(records.size(), false);
      int lastStart = -1;
      for (int pages = 0;; ++pages) {
        const int first = PageStart(AreaAfterPaging(topic, e.help.window, h, pages), records);
        ASSERT_GE(first, 0) << where << ": page after " << pages << " PgDn not recognised";
        if (first == lastStart) break;  // PgDn moves no further
        const size_t end = std::min(records.size(), static_cast<size_t>(first + h));
        for (size_t r = static_cast<size_t>(first); r < end; ++r) shown[r] = true;
        lastStart = first;
        ASSERT_LT(pages, 60) << where;
      }
      for (size_t r = 0; r < records.size(); ++r) {
        EXPECT_TRUE(shown[r]) << where << ": record " << r << " \"" << records[r]
                              << "\" is never shown";
      }
    }
  }
}

}  // namespace
}  // namespace chorvox
