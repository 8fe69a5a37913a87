// SPDX-License-Identifier: MIT
#pragma once
// The shipped help source compiled, and the help reference of every menu entry, for the tests
// that read the help as a reader meets it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dialogs/oscillator_menu.h"
#include "help/help_source.h"
#include "platform/headless_device.h"
#include "program/menu_tables.h"
#include "textui/menu.h"

namespace chorvox::testing {

inline std::map<int, HelpTopic> ShippedHelpTopics() {
  std::ifstream in(std::string(CHORVOX_SOURCE_DIR) + "/data/help.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<int, HelpTopic> topics;
  HelpSourceError error;
  EXPECT_TRUE(CompileHelpSource(source, topics, error)) << error.line << ": " << error.message;
  return topics;
}

// The topic and window of every entry of the four menus, as their builders set them.
inline std::vector<HelpRef> MenuHelpRefs() {
  HeadlessDevice device;
  Platform p(device);
  std::vector<HelpRef> out;
  MenuDef menu;
  const auto take = [&] {
    for (int i = 1; i <= menu.count; ++i) out.push_back(menu.help[i]);
  };
  BuildMainMenu(p, menu);
  take();
  BuildChorusingMenu(p, menu);
  take();
  BuildBifurcationMenu(p, menu);
  take();
  BuildOscillatorMenu(p, menu, true, true, 1);
  take();
  return out;
}

}  // namespace chorvox::testing
