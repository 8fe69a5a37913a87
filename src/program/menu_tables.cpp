// SPDX-License-Identifier: MIT
#include "program/menu_tables.h"

#include "help/help_viewer.h"

namespace chorvox {
namespace {

// clang-format off
const MenuTable& MainTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The number after each label is the 1-based position of its selection letter: 4 in "
  // Quit" is the Q that ends RunMainLoop.
  static const MenuTable table{
      "    MAINMENU      ", 2, 3, 2, 2, 3, 7, false,
      {
          {"   Chorusing      ", 4, "Coupling of two oscillators", 1, {30, 3, 79, 15}},
          {"   Bifurcation    ", 4, "Bifurcation diagrams of two coupled oscillators", 2,
           {30, 3, 79, 20}},
          {"   Quit           ", 4, "Quit program", 3, {30, 3, 79, 20}},
      }};
  return table;
}

// The letter positions must yield the letters RunChorusingMenu tests, each different within the
// menu. Where the first letter is taken, a later one serves: position 16 of " Simulation + PCM" is
// C, position 15 of " Sim + PRC + Poincaré" is O. Changing a label's spacing moves its letter.
const MenuTable& ChorusingTable() {
  static const MenuTable table{
      "      CHORUSING       ", 1, 2, 1, 1, 32, 6, true,
      {
          {" Phase-Coupling-Map   ", 2,
           "Integrated view of the properties of the coupled oscillators", 4, {5, 11, 74, 23}},
          {" PRCs + Poincaré Maps ", 3,
           "Phase-Response-Curves and Poincaré Maps of both oscillators", 5, {5, 12, 74, 23}},
          {" Simulation           ", 2, "Simulation of 2 chorusing oscillators", 6,
           {5, 13, 74, 23}},
          {" Simulation + PCM     ", 16, "Simulation and Phase Coupling Map", 7, {5, 2, 74, 10}},
          {" Sim + PRC + Poincaré ", 15, "Simulation, phase response curves, and Poincaré maps",
           8, {5, 2, 74, 11}},
          {" New oscillators     ", 2, "Select new oscillators", 9, {5, 2, 74, 12}},
      }};
  return table;
}

// Letters are P, C, A, B and N, as RunBifurcationMenu expects; position 11 of "  Coupled Phases"
// is the P. Help topics run on across the three tables, 1 to 3, 4 to 9 and here 10 to 14, so a
// number is not reused.
const MenuTable& BifurcationTable() {
  static const MenuTable table{
      "   BIFURCATION     ", 1, 2, 1, 1, 32, 11, true,
      {
          {"  Coupled Phases   ", 11, "Bifurcation of stimulus phases of both oscillators", 10,
           {5, 2, 74, 12}},
          {"  Cycle Length     ", 3, "Bifurcation of perturbed cycle length of both oscillators",
           11, {5, 2, 74, 13}},
          {"  Oscillator A     ", 14,
           "Bifurcation of stimulus phases and cycle length of system A", 12, {5, 2, 74, 13}},
          {"  Oscillator B     ", 14,
           "Bifurcation of stimulus phases and cycle length of system B", 13, {5, 2, 74, 13}},
          {"  New oscillators  ", 3, "Select new oscillators", 14, {5, 2, 74, 13}},
      }};
  return table;
}

// clang-format on

void BuildFromTable(Platform& p, MenuDef& menu, const MenuTable& table) {
  // The menu is filled and given its help function before ShowMenu gets it; the caller owns it and
  // goes on using it for selection.
  FillMenuFromTable(menu, table);
  menu.showHelp = ShowHelp;
  ShowMenu(p, menu);
}

}  // namespace

void BuildMainMenu(Platform& p, MenuDef& menu) {
  BuildFromTable(p, menu, MainTable());
}

void BuildChorusingMenu(Platform& p, MenuDef& menu) {
  BuildFromTable(p, menu, ChorusingTable());
}

void BuildBifurcationMenu(Platform& p, MenuDef& menu) {
  BuildFromTable(p, menu, BifurcationTable());
}

}  // namespace chorvox
