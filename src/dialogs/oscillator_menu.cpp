// SPDX-License-Identifier: MIT
#include "dialogs/oscillator_menu.h"

#include "help/help_viewer.h"

namespace chorvox {
namespace {

// clang-format off
const MenuTable& OscillatorTable() {
  // Built once and constant. BuildOscillatorMenu fills the caller's menu from it and changes only
  // that.
  static const MenuTable table{
      "    OSCILLATOR A   ", 1, 2, 1, 1, 28, 9, false,
      {
          {"   New animal      ", 4, "Select a new animal", 90, {40, 5, 79, 23}},
          {"   Periodic        ", 4, "Select a cycle length for constant periodic stimuli", 91,
           {40, 5, 79, 23}},
          {"   Don't change     ", 4, "Use the same oscillator again", 92, {50, 5, 79, 23}},
      }};
  return table;
}

// clang-format on

}  // namespace

void BuildOscillatorMenu(Platform& p, MenuDef& menu, bool hasAnimal, bool allowPeriodic,
                         int which) {
  FillMenuFromTable(menu, OscillatorTable());
  menu.showHelp = ShowHelp;
  if (which != 1) menu.entries[0].label = "    OSCILLATOR B   ";
  // Has to precede the shift below, so that the emptied label moves along to entry 2.
  if (!hasAnimal) menu.entries[3].label.clear();
  if (!allowPeriodic) {
    // "Don't change" moves up into the place of "Periodic". Its help is kept in a separate array
    // and must move with it.
    menu.entries[2] = menu.entries[3];
    menu.help[2] = menu.help[3];
    menu.entries[3] = MenuEntry{};
  }
  ShowMenu(p, menu);
}

}  // namespace chorvox
