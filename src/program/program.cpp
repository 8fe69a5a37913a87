// SPDX-License-Identifier: MIT
#include "program/program.h"

#include <iostream>
#include <string>

#include "dialogs/selection_dialogs.h"
#include "model/oscillator.h"
#include "platform/errors.h"
#include "platform/own_files.h"
#include "program/desktop.h"
#include "program/menu_tables.h"
#include "screens/bifurcation_runs.h"
#include "screens/chorus_simulation.h"
#include "screens/coupling_map_screen.h"
#include "screens/plot_kit.h"
#include "screens/prc_poincare_screen.h"
#include "textui/menu.h"
#include "textui/text_utils.h"

namespace chorvox {
namespace {

constexpr char kEsc = key::kEsc;
// One file name serves both sub-menus. That works because they run one after the other, never
// nested, and each analysis restores its screen before the next choice.
constexpr const char* kSavedScreen = "SCHIRM.TMP";

// The letters that lead to a graphics run, and so need the text screen saved and restored; N and
// Esc are left out. A letter counts only within its menu: C is the coupling map here but the cycle
// length in the bifurcation menu.
bool IsChorusAnalysis(char c) {
  return c == 'C' || c == 'O' || c == 'P' || c == 'R' || c == 'S';
}

bool IsBifurcationAnalysis(char c) {
  return c == 'A' || c == 'B' || c == 'C' || c == 'P';
}

// A dialog that could not get an animal (an empty animal file, say) leaves a number empty;
// no analysis runs on such a pair.
bool PairUsable(const OscillatorPair& pair) {
  return !pair[1].animal.number.empty() && !pair[2].animal.number.empty();
}

// Here the animals are indexed 0 and 1, while an OscillatorPair uses 1 and 2. Zero steps means
// that no sweep has been chosen yet.
bool AnimalsUsable(const AnimalPair& animals, uint16_t steps) {
  return !animals[0].number.empty() && !animals[1].number.empty() && steps > 0;
}

// The wiped-out sub-menu leaves the red desktop behind.
void WipeCurrentWindow(Platform& p) {
  p.text.SetTextBackground(4);
  p.text.ClearScreen();
}

void RunMainLoop(Platform& p) {
  ShowDesktop(p);
  ShowCredits(p, true);
  MenuDef mainMenu;
  BuildMainMenu(p, mainMenu);
  char mainChoice = 0;
  do {
    mainChoice = SelectFromMenu(p, mainMenu);
    // The credits make way before a sub-menu draws. Afterwards they come back first and the menu
    // is reactivated last, because ShowCredits moves the text window. Quit passes through the same
    // steps once before the loop ends.
    ShowCredits(p, false);
    if (mainChoice == 'C') RunChorusingMenu(p);
    if (mainChoice == 'B') RunBifurcationMenu(p);
    ShowCredits(p, true);
    ReactivateMenu(p, mainMenu);
  } while (mainChoice != 'Q');
}

}  // namespace

int RunProgram(Platform& p) {
  try {
    // Created inside the try, so an IoError from taking it is reported like any other; it is held
    // for the whole main loop and released before the handler runs.
    const WorkingDirectoryLock lock;
    RunMainLoop(p);
  } catch (const IoError& e) {
    // A failure can interrupt a run at any point, so sound is switched off before the message is
    // shown.
    p.device.NoSound();
    const std::string line = DescribeIoError(e);
    std::cerr << line << '\n';
    p.device.ShowFatalError(line);
    return e.errorNumber();
  }
  p.text.SetTextMode(3);
  p.text.SetTextBackground(0);
  p.text.SetTextColor(7);
  p.text.ClearScreen();
  return 0;
}

// The pair lives as long as this call: a choice serves every analysis until Esc, and entering the
// menu again starts with cleared animals.
void RunChorusingMenu(Platform& p) {
  OscillatorPair pair;
  ClearAnimal(pair[1].animal);
  ClearAnimal(pair[2].animal);
  MenuDef chorusMenu;
  BuildChorusingMenu(p, chorusMenu);
  char choice = 0;
  do {
    choice = SelectFromMenu(p, chorusMenu);
    const bool analysis = IsChorusAnalysis(choice);
    if (analysis) {
      // Saved before the dialog and the graphics can draw over the menu; the restore after the run
      // brings this state back.
      SaveTextScreen(p, kSavedScreen);
      // The dialog comes up by itself only while no animal is chosen; later changes go through N.
      if (pair[1].animal.number.empty()) ChooseChorusOscillators(p, pair);
    }
    if (analysis && PairUsable(pair)) {
      switch (choice) {
        case 'P':
          ShowCouplingMapScreen(p, pair);
          break;
        case 'R':
          ShowPrcPoincareScreen(p, pair);
          break;
        case 'S':
          RunChorusSimulation(p, pair, SimulationMode::kSimulation);
          break;
        case 'C':
          RunChorusSimulation(p, pair, SimulationMode::kCouplingMap);
          break;
        case 'O':
          RunChorusSimulation(p, pair, SimulationMode::kPrcPoincare);
          break;
        default:
          break;
      }
    } else if (choice == 'N') {
      SaveTextScreen(p, kSavedScreen);
      ChooseChorusOscillators(p, pair);
    }
    // Runs even when the pair was unusable and no graphics were shown, since the text screen was
    // saved in either case. Graphics close first, so that the text is restored to a text screen.
    if (analysis) {
      CloseGraphics(p);
      RestoreTextScreen(p, kSavedScreen);
    }
    ReactivateMenu(p, chorusMenu);
  } while (choice != kEsc);
  WipeCurrentWindow(p);
}

// Follows the same course as RunChorusingMenu, but the choice also carries the factor range and
// step count, which all four sweeps share.
void RunBifurcationMenu(Platform& p) {
  AnimalPair animals;  // [0] = A, [1] = B
  ClearAnimal(animals[0]);
  ClearAnimal(animals[1]);
  double minFactor = 0.0, maxFactor = 0.0;
  uint16_t steps = 0;
  MenuDef bifurcationMenu;
  BuildBifurcationMenu(p, bifurcationMenu);
  char choice = 0;
  do {
    choice = SelectFromMenu(p, bifurcationMenu);
    const bool analysis = IsBifurcationAnalysis(choice);
    if (analysis) {
      SaveTextScreen(p, kSavedScreen);
      if (animals[0].number.empty()) {
        ChooseBifurcationOscillators(p, animals, minFactor, maxFactor, steps);
      }
    }
    if (analysis && AnimalsUsable(animals, steps)) {
      switch (choice) {
        case 'P':
          RunPhaseBifurcation(p, animals, minFactor, maxFactor, steps);
          break;
        case 'C':
          RunCycleBifurcation(p, animals, minFactor, maxFactor, steps);
          break;
        case 'A':
          // The last argument names the oscillator, 1 for A and 2 for B, although the animals are
          // stored at 0 and 1.
          RunOscillatorBifurcation(p, animals, minFactor, maxFactor, steps, 1);
          break;
        case 'B':
          RunOscillatorBifurcation(p, animals, minFactor, maxFactor, steps, 2);
          break;
        default:
          break;
      }
    } else if (choice == 'N') {
      SaveTextScreen(p, kSavedScreen);
      ChooseBifurcationOscillators(p, animals, minFactor, maxFactor, steps);
    }
    if (analysis) {
      CloseGraphics(p);
      RestoreTextScreen(p, kSavedScreen);
    }
    ReactivateMenu(p, bifurcationMenu);
  } while (choice != kEsc);
  WipeCurrentWindow(p);
}

}  // namespace chorvox
