// SPDX-License-Identifier: MIT
#include "textui/menu.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/device.h"
#include "textui/text_utils.h"

namespace chorvox {
namespace {

// The frame's left edge is in column 2, so column 3 stays blank before the labels.
constexpr int kLabelColumn = 4;
// The status line from column 12 is 69 cells wide: one blank, then at most 67 characters,
// so that its last cell is never written (that would scroll the one-row window away).
constexpr size_t kDescriptionRoom = 67;

// Letters and the code page 437 umlauts ä ö ü to upper case.
char UpperHotKey(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == 132) return static_cast<char>(142);
  if (c == 148) return static_cast<char>(153);
  if (c == 129) return static_cast<char>(154);
  return static_cast<char>(c);
}

// Drawing the status line moves the active window, so this has to run again before anything is
// written at menu coordinates.
void SelectMenuWindow(Platform& p, const MenuDef& menu) {
  p.text.SetWindow(menu.left, menu.top, menu.right, menu.bottom);
}

// Entry 0 is the title and the array ends at 9, so only 1 to 9 within the count can be selected.
bool ValidEntry(const MenuDef& menu, int i) {
  return i >= 1 && i <= menu.count && i <= 9;
}

}  // namespace

// Leaves the position, selection, help references and help viewer as they were.
void InitMenu(MenuDef& menu) {
  for (MenuEntry& e : menu.entries) e = MenuEntry{};
  menu.topMargin = 1;
  menu.titleGap = 2;
  menu.lineSpacing = 1;
  menu.bottomMargin = 1;
  menu.colors = MenuColors{};
  menu.frame = FrameStyle{};
  menu.switches = KeySwitches{};
}

// Needs the count to be set. The width follows entry 1 alone, so no other label or title may be
// longer. For example, top 5 with a title, gap 2, margins of 1 and four entries gives bottom 12:
// title in row 2, entries in rows 4 to 7, frame in rows 1 and 8.
void LayoutMenu(MenuDef& menu) {
  const bool hasTitle = !menu.entries[0].label.empty();
  menu.right = menu.left + static_cast<int>(menu.entries[1].label.size()) + 5;
  menu.bottom = menu.top + (hasTitle ? menu.titleGap : 0) + menu.topMargin + menu.bottomMargin +
                (menu.count - 1) * menu.lineSpacing;
}

void ShowMenu(Platform& p, MenuDef& menu) {
  // Entry 1 is taken as present. The count also serves as the highest index, so the filled entries
  // must follow one another without a gap.
  menu.count = 1;
  for (int i = 2; i <= 9; ++i) {
    if (!menu.entries[i].label.empty()) ++menu.count;
  }
  LayoutMenu(menu);
  menu.hotKeys.clear();
  for (int i = 1; i <= menu.count; ++i) {
    const std::string& label = menu.entries[i].label;
    const int pos = menu.entries[i].hotPos;
    // An entry without a valid hot position gets a key no keyboard delivers.
    const uint8_t c = pos >= 1 && pos <= static_cast<int>(label.size())
                          ? static_cast<uint8_t>(label[pos - 1])
                          : 0;
    // One character is stored for each entry, even without a hot key, so that index n always
    // belongs to entry n + 1.
    menu.hotKeys.push_back(UpperHotKey(c));
  }
  SelectMenuWindow(p, menu);
  p.text.SetTextBackground(menu.colors.background);
  p.text.ClearScreen();
  DrawMenuFrame(p, menu.frame);
  DrawMenuItems(p, menu, true);
}

void DrawMenuFrame(Platform& p, const FrameStyle& frame) {
  TextPage& t = p.text;
  const int w = t.GetWindow().Width();
  const int h = t.GetWindow().Height();
  // The shadow comes first because it leaves its own text and background colours set; the frame's
  // colours must follow it.
  ShadowWindow(p, 4, true);
  t.SetTextColor(frame.foreground);
  t.SetTextBackground(frame.background);
  for (int col = 3; col <= w - 1; ++col) {
    t.GotoXY(col, 1);
    t.WriteChar(frame.topEdge);
    t.GotoXY(col, h);
    t.WriteChar(frame.bottomEdge);
  }
  // The edges run through three of the corner cells, so the corners are written last. The window's
  // last column is never touched, which keeps its final cell from scrolling the menu.
  for (int row = 2; row <= h; ++row) {
    t.GotoXY(2, row);
    t.WriteChar(frame.leftEdge);
    t.GotoXY(w - 1, row);
    t.WriteChar(frame.rightEdge);
  }
  t.GotoXY(2, 1);
  t.WriteChar(frame.topLeft);
  t.GotoXY(w - 1, 1);
  t.WriteChar(frame.topRight);
  t.GotoXY(w - 1, h);
  t.WriteChar(frame.bottomRight);
  t.GotoXY(2, h);
  t.WriteChar(frame.bottomLeft);
}

// Repaints the title and all entries, so a changed selection needs no separate erasing of the old
// bar. Without focus the menu stays visible in its dimmed colours.
void DrawMenuItems(Platform& p, MenuDef& menu, bool focused) {
  TextPage& t = p.text;
  const MenuColors& c = menu.colors;
  int row = menu.topMargin + 1;
  const std::string& title = menu.entries[0].label;
  if (!title.empty()) {
    t.SetTextBackground(c.background);
    t.SetTextColor(focused ? c.titleFocused : c.dimmed);
    t.GotoXY(kLabelColumn, row);
    t.Write(title);
    row += menu.titleGap;
  }
  for (int i = 1; i <= menu.count && i <= 9; ++i) {
    const bool isSelected = i == menu.selected;
    int hotColor = 0, textColor = 0;
    if (isSelected) {
      t.SetTextBackground(c.selectedBackground);
      hotColor = focused ? c.hotSelectedFocused : c.hotSelectedUnfocused;
      textColor = focused ? c.textSelectedFocused : c.textSelectedUnfocused;
    } else {
      t.SetTextBackground(c.background);
      hotColor = focused ? c.hotFocused : c.dimmed;
      textColor = focused ? c.textFocused : c.textUnfocused;
    }
    const MenuEntry& e = menu.entries[i];
    t.GotoXY(kLabelColumn, row);
    for (size_t k = 0; k < e.label.size(); ++k) {
      // hotPos counts from 1 and k from 0; a hotPos of 0 matches no letter, and the label appears
      // in one colour.
      t.SetTextColor(static_cast<int>(k + 1) == e.hotPos ? hotColor : textColor);
      t.WriteChar(static_cast<uint8_t>(e.label[k]));
    }
    row += menu.lineSpacing;
  }
  if (ValidEntry(menu, menu.selected)) ShowDescription(p, menu.entries[menu.selected].description);
  // ShowDescription leaves the status line as the active window; callers rely on the menu's window
  // being active again.
  SelectMenuWindow(p, menu);
}

void ShowDescription(Platform& p, const std::string& text) {
  TextPage& t = p.text;
  t.SetWindow(12, 25, 80, 25);
  t.SetTextColor(0);
  t.SetTextBackground(3);
  t.ClearScreen();
  t.WriteChar(' ');
  t.Write(std::string_view(text).substr(0, kDescriptionRoom));
}

// Wraps at both ends: with five entries, up from 1 gives 0 and so 5, down from 5 gives 6 and so 1.
void MoveSelection(Platform& p, MenuDef& menu, int delta) {
  int selected = menu.selected + delta;
  if (selected <= 0) selected = menu.count;
  if (selected > menu.count) selected = 1;
  menu.selected = static_cast<int8_t>(selected);
  DrawMenuItems(p, menu, true);
}

// Enter, Esc, Up and Down become '3', '1', '2' and '4' before they are handled, so the digit
// keys act like them. Extended keys other than Up, Down and F1 are ignored: their scan codes
// would otherwise pass for letters (PgDn is 'Q').
char SelectFromMenu(Platform& p, MenuDef& menu) {
  int position = 0;
  char result = 0;
  bool chosen = false;
  while (!chosen) {
    int c = p.device.ReadKey();
    // An extended key arrives as 0 followed by its scan code, so the second read must happen even
    // for keys that are then ignored.
    if (c == 0) {
      const int s = p.device.ReadKey();
      if (s == scan::kUp) {
        c = '2';
      } else if (s == scan::kDown) {
        c = '4';
      } else if (s == scan::kF1) {
        const int i = ValidEntry(menu, menu.selected) ? menu.selected : 1;
        if (menu.showHelp) menu.showHelp(p, menu.help[i].topic, menu.help[i].window);
        // The viewer may have changed the active window.
        SelectMenuWindow(p, menu);
        // This character has no case below, so unless it is a hot key the loop just waits for the
        // next key.
        c = ';';
      } else {
        continue;
      }
    } else if (c == key::kEnter) {
      c = '3';
    } else if (c == key::kEsc) {
      c = '1';
    } else {
      c = static_cast<uint8_t>(UpperHotKey(static_cast<uint8_t>(c)));
    }

    // Hot keys are looked up before the digits' navigation meaning, so an entry with hot key '2'
    // takes that digit for itself. With hotKeys "SBO", 'B' is found at index 1 and gives position
    // 2; of two equal hot keys the first wins.
    const size_t found = menu.hotKeys.find(static_cast<char>(c));
    position = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
    if (position > 0) {
      result = static_cast<char>(c);
      chosen = true;
      break;
    }
    switch (c) {
      case '1':
        if (menu.switches.escAllowed) {
          result = static_cast<char>(key::kEsc);
          chosen = true;
        }
        break;
      case '2':
        if (menu.switches.upAllowed) MoveSelection(p, menu, -1);
        break;
      case '3':
        if (menu.switches.enterAllowed && ValidEntry(menu, menu.selected)) {
          // Enter returns the same character as pressing the entry's hot key, so the caller needs
          // to handle only one value per entry.
          result = menu.hotKeys[static_cast<size_t>(menu.selected - 1)];
          chosen = true;
        }
        break;
      case '4':
        if (menu.switches.downAllowed) MoveSelection(p, menu, +1);
        break;
      default:
        break;
    }
  }
  // The position is still 0 after Enter or Esc, and the selection then stays where the arrows left
  // it.
  if (position > 0) menu.selected = static_cast<int8_t>(position);
  DrawMenuItems(p, menu, false);
  return result;
}

// Gives focus back to a menu that is still on the screen; it redraws neither frame nor background
// and relies on the layout and hot keys from an earlier ShowMenu.
void ReactivateMenu(Platform& p, MenuDef& menu) {
  SelectMenuWindow(p, menu);
  DrawMenuItems(p, menu, true);
}

void FillMenuFromTable(MenuDef& menu, const MenuTable& table) {
  // Clears the old entries first: after a longer table, leftover labels would otherwise be counted
  // by ShowMenu.
  InitMenu(menu);
  menu.entries[0].label = Cp437(table.title);
  menu.topMargin = table.topMargin;
  menu.titleGap = table.titleGap;
  menu.lineSpacing = table.lineSpacing;
  menu.bottomMargin = table.bottomMargin;
  menu.left = table.left;
  menu.top = table.top;
  menu.switches.escAllowed = table.escAllowed;
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const TableEntry& e = table.entries[i];
    // Table rows start at 0 and menu entries at 1, so a table may hold at most nine rows.
    menu.entries[i + 1] = MenuEntry{Cp437(e.label), e.hotPos, Cp437(e.description)};
    menu.help[i + 1] = HelpRef{e.topic, e.window};
  }
  menu.selected = 1;
}

}  // namespace chorvox
