// SPDX-License-Identifier: MIT
#pragma once
// The boxed, shadowed pop-up menu of the text screen, filled from constant menu tables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "textui/help_window.h"

namespace chorvox {

struct MenuEntry {
  std::string label;        // code page 437, at most 25 characters
  uint8_t hotPos = 0;       // 1-based position of the hot key in label
  std::string description;  // at most 70 characters
};

struct MenuColors {
  int background = 7, selectedBackground = 0, titleFocused = 0, hotSelectedFocused = 12,
      textSelectedFocused = 11, hotSelectedUnfocused = 7, textSelectedUnfocused = 15,
      hotFocused = 4, textFocused = 0, dimmed = 8, textUnfocused = 15;
};

struct FrameStyle {
  int foreground = 0, background = 7;
  uint8_t topEdge = 205, bottomEdge = 205, leftEdge = 186, rightEdge = 186, topLeft = 201,
          topRight = 187, bottomRight = 188, bottomLeft = 200;
};

struct KeySwitches {
  bool escAllowed = true, enterAllowed = true, upAllowed = true, downAllowed = true;
};

struct HelpRef {
  int32_t topic = 0;
  HelpWindowRect window;
};

// What F1 in a menu calls: shows a help topic in the entry's help window.
using MenuHelpViewer = void (*)(Platform& p, int32_t topic, HelpWindowRect window);

struct MenuDef {
  std::array<MenuEntry, 10> entries;  // 0 is the title
  int8_t count = 0;
  int topMargin = 1, titleGap = 2, lineSpacing = 1, bottomMargin = 1;
  int left = 1, top = 1, right = 1, bottom = 1;
  int8_t selected = 1;
  MenuColors colors;
  FrameStyle frame;
  KeySwitches switches;
  std::string hotKeys;
  std::array<HelpRef, 10> help;       // 1..9 used
  MenuHelpViewer showHelp = nullptr;  // none: F1 does nothing
};

// One row of a constant menu table; texts in UTF-8, converted to code page 437 when copied.
struct TableEntry {
  const char* label;
  uint8_t hotPos;
  const char* description;
  int32_t topic;
  HelpWindowRect window;
};

struct MenuTable {
  const char* title;
  int topMargin, titleGap, lineSpacing, bottomMargin;
  int left, top;
  bool escAllowed;
  std::vector<TableEntry> entries;
};

// Copies a table into the record over InitMenu's defaults; selection starts at entry 1.
void FillMenuFromTable(MenuDef& menu, const MenuTable& table);

void InitMenu(MenuDef& menu);
void ShowMenu(Platform& p, MenuDef& menu);
// Returns the chosen entry's hot key (upper case) or 27 for Esc.
char SelectFromMenu(Platform& p, MenuDef& menu);
void ReactivateMenu(Platform& p, MenuDef& menu);

void LayoutMenu(MenuDef& menu);
void DrawMenuFrame(Platform& p, const FrameStyle& frame);
void DrawMenuItems(Platform& p, MenuDef& menu, bool focused);
void ShowDescription(Platform& p, const std::string& text);
void MoveSelection(Platform& p, MenuDef& menu, int delta);

}  // namespace chorvox
