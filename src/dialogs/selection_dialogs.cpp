// SPDX-License-Identifier: MIT
#include "dialogs/selection_dialogs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogs/animal_chooser.h"
#include "dialogs/oscillator_menu.h"
#include "model/range_defaults.h"
#include "textui/menu.h"
#include "textui/text_utils.h"

namespace chorvox {
namespace {

constexpr const char* kAnimalFile = "TIERE.DAT";
// Both dialogs end by restoring the text screen from this file and do not write it themselves, so
// it has to exist before they are called.
constexpr const char* kSavedScreen = "SCHIRM.TMP";

std::string SummaryLine(const AnimalRecord& animal, int which) {
  std::string line = which == 1 ? "System A: Nr " : "System B: Nr ";
  line += PadLeft(animal.number, 3);
  line += "; ";
  line += PadLeft(animal.intensity, 3);
  line += " dB; ";
  line += FormatInt(animal.cycleLength, 4);
  line += " ms; Discontin: ";
  line += FormatReal(animal.discontinuity, 6, 4);
  return line;
}

// The summary lines of A and B; the one being chosen yellow on blue.
void ShowSummary(Platform& p, const AnimalRecord& a, const AnimalRecord& b, int current) {
  // The rows below count from the top of this window, and the animal table may have left its own
  // window selected.
  OpenDialogWindow(p);
  for (int which = 1; which <= 2; ++which) {
    p.text.SetTextColor(which == current ? 14 : 15);
    p.text.SetTextBackground(which == current ? 1 : 0);
    p.text.GotoXY(5, which + 1);
    p.text.Write(SummaryLine(which == 1 ? a : b, which));
  }
}

// Typed numbers: leading blanks are skipped; anything after the number makes it invalid.
size_t SkipBlanks(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Checks the whole form before converting, because strtoll alone would take "12abc" as 12. "  +12"
// gives 12; "12.5", "12 " and a lone sign are refused.
bool ParseInteger(const std::string& text, long long& value) {
  size_t i = SkipBlanks(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits || i != text.size()) return false;
  // strtoll sets errno when the number is too large but does not reset it on success, so an old
  // error would refuse a good number.
  errno = 0;
  value = std::strtoll(text.c_str() + start, nullptr, 10);
  return errno == 0;
}

// Accepts forms such as "2", "2.", ".5" and "1e3", and refuses "." and "1e". The check by hand
// also keeps out "nan", "inf" and hexadecimal, which strtod would read.
bool ParseReal(const std::string& text, double& value) {
  size_t i = SkipBlanks(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == exponent) return false;
  }
  if (i != text.size()) return false;
  value = std::strtod(text.c_str() + start, nullptr);
  // An exponent too large, as in "1e999", converts to infinity and is refused here.
  return std::isfinite(value);
}

// An oscillator came back without an animal (the animal file holds none): the dialog ends
// with no oscillators chosen, so that no analysis runs on them.
bool NoAnimal(const AnimalRecord& animal) {
  return animal.number.empty();
}

}  // namespace

void OpenDialogWindow(Platform& p) {
  p.text.SetWindow(10, 3, 70, 22);
}

void ClearDialog(Platform& p) {
  OpenDialogWindow(p);
  p.text.SetTextBackground(0);
  p.text.ClearScreen();
  DrawDoubleBox(p, 15);
}

// Asks for A and then B, each from the animal file or as a periodic stimulus, and writes every
// choice straight into pair. Any other menu key keeps the present animal. If one of them ends up
// without an animal, both are cleared.
void ChooseChorusOscillators(Platform& p, OscillatorPair& pair) {
  bool chosen = true;
  for (int i = 1; i <= 2 && chosen; ++i) {
    for (;;) {
      ClearDialog(p);
      ShowSummary(p, pair[1].animal, pair[2].animal, i);
      MenuDef menu;
      BuildOscillatorMenu(p, menu, !pair[i].animal.number.empty(), true, i);
      const char key = SelectFromMenu(p, menu);
      const AnimalRecord before = pair[i].animal;
      if (key == 'N') {
        LoadAndChooseAnimal(p, kAnimalFile, pair[i].animal);
      } else if (key == 'P') {
        EnterPeriodicCycle(p, pair[i].animal, i);
      }
      if (NoAnimal(pair[i].animal)) {
        chosen = false;
        break;
      }
      // B must form a pair the model can compute with; otherwise it is chosen again.
      if (i == 2 && !PairProblem(pair[1].animal, pair[2].animal).empty()) {
        Beep(p);
        // Puts the old B back and shows the menu again. An old B that does not fit a newly chosen
        // A is refused as well, so "Don't change" cannot leave the loop in that case.
        pair[2].animal = before;
        continue;
      }
      break;
    }
  }
  if (!chosen) {
    ClearAnimal(pair[1].animal);
    ClearAnimal(pair[2].animal);
  }
  // Runs after the clearing too, so that the tables never belong to animals that are no longer in
  // the pair.
  BuildResponseTables(pair);
  RestoreTextScreen(p, kSavedScreen);
}

void EnterPeriodicCycle(Platform& p, AnimalRecord& animal, int which) {
  OpenDialogWindow(p);
  std::string prompt = "Cycle length of system ";
  prompt += which == 1 ? 'A' : 'B';
  prompt += " (1000-4000 ms): ";
  std::string defaultText = std::to_string(animal.cycleLength);
  // A cycle length of 0 means there is none to offer yet.
  if (defaultText == "0") defaultText = "2000";
  long long value = 0;
  for (;;) {
    // Each new attempt starts from the default again, not from the refused text.
    std::string field = defaultText;
    EditField(p, 9, 16, prompt, 15, 0, field, 4, 14, 1);
    if (ParseInteger(field, value) && value >= 1000 && value <= 4000) break;
    Beep(p);
  }
  // The loop lets only 1000 to 4000 through, so the narrowing loses nothing.
  animal = PeriodicAnimal(static_cast<uint16_t>(value));
}

// A can only come from the file, while B may also be periodic. The three range values change only
// when EnterBifurcationRange runs, which happens for a new B or for a kept range that no longer
// suits A.
void ChooseBifurcationOscillators(Platform& p, AnimalPair& animals, double& minFactor,
                                  double& maxFactor, uint16_t& steps) {
  bool chosen = true;
  for (int i = 1; i <= 2 && chosen; ++i) {
    AnimalRecord& animal = animals[static_cast<size_t>(i - 1)];
    ClearDialog(p);
    ShowSummary(p, animals[0], animals[1], i);
    // With no A there is nothing to keep and the menu would offer one entry only, so the animal
    // table opens directly.
    if (i == 1 && animal.number.empty()) {
      LoadAndChooseAnimal(p, kAnimalFile, animal);
      chosen = !NoAnimal(animal);
      continue;
    }
    for (;;) {
      MenuDef menu;
      BuildOscillatorMenu(p, menu, !animal.number.empty(), i == 2, i);
      const char key = SelectFromMenu(p, menu);
      const AnimalRecord before = animal;
      bool newRange = false;
      if (key == 'N') {
        // LoadAndChooseAnimal leaves the record untouched when the file has nothing usable.
        // Clearing it first makes that case end the dialog instead of silently keeping the old
        // animal.
        ClearAnimal(animal);
        LoadAndChooseAnimal(p, kAnimalFile, animal);
        newRange = i == 2;
      } else if (key == 'P' && i == 2) {
        ClearDialog(p);
        // The length 0 stands in until the sweep sets one.
        animal = PeriodicAnimal(0);
        ShowSummary(p, animals[0], animals[1], i);
        newRange = true;
      }
      if (NoAnimal(animal)) {
        chosen = false;
        break;
      }
      // A B from the file must form a pair the model can compute with; the sweep sets a
      // periodic B's cycle length itself.
      if (i == 2 && animal.number != "C" && !PairProblem(animals[0], animal).empty()) {
        Beep(p);
        animal = before;
        ClearDialog(p);
        ShowSummary(p, animals[0], animals[1], i);
        continue;
      }
      // A range kept from before that the fields would refuse for the current A (B's cycle
      // would pass 32767 ms) is asked for again.
      if (i == 2 && !newRange &&
          !RangeAccepted(animals[0].cycleLength, minFactor, maxFactor, steps)) {
        newRange = true;
      }
      if (newRange) {
        // Only the animal table has overwritten the dialog; after "Periodic" it was already
        // redrawn above.
        if (key == 'N') {
          ClearDialog(p);
          ShowSummary(p, animals[0], animals[1], i);
        }
        EnterBifurcationRange(p, animals, minFactor, maxFactor, steps);
      }
      break;
    }
    if (chosen) ClearDialog(p);
  }
  if (!chosen) {
    ClearAnimal(animals[0]);
    ClearAnimal(animals[1]);
  }
  RestoreTextScreen(p, kSavedScreen);
}

// Shows all three fields with their defaults, then edits them in order, repeating each until it is
// accepted. The order matters, since the maximal factor is checked against the minimal one. With A
// at 2000 ms, a factor of 17 would give B 34000 ms and is refused.
void EnterBifurcationRange(Platform& p, const AnimalPair& animals, double& minFactor,
                           double& maxFactor, uint16_t& steps) {
  const RangeDefaults defaults = ComputeRangeDefaults(animals[0], animals[1]);
  OpenDialogWindow(p);
  const int rows[3] = {7, 9, 11};
  const char* labels[3] = {
      "Minimal cycle length:     ", "Maximal cycle length:      ", "Number of Steps (50-1000): "};
  std::string texts[3] = {FactorFieldText(defaults.minFactor), FactorFieldText(defaults.maxFactor),
                          FormatInt(defaults.steps, 5)};
  for (int k = 0; k < 3; ++k) ShowField(p, 12, rows[k], labels[k], 15, 0, texts[k], 5, 0, 7);

  double minimal = 0, maximal = 0;
  long long count = 0;
  for (int k = 0; k < 3; ++k) {
    for (;;) {
      std::string field = texts[k];
      EditField(p, 12, rows[k], labels[k], 15, 0, field, 5, 14, 1);
      double r = 0;
      bool valid = false;
      if (k == 0) {
        // It must leave a maximal factor (0.01 above it) within the 32767 ms below; else
        // the next field could not be left.
        valid = ParseReal(field, r) && MinimalFactorAccepted(animals[0].cycleLength, r);
        if (valid) minimal = r;
      } else if (k == 1) {
        // B's longest cycle must stay within the model's 32767 ms.
        valid = ParseReal(field, r) && MaximalFactorAccepted(animals[0].cycleLength, minimal, r);
        if (valid) maximal = r;
      } else {
        valid = ParseInteger(field, count) && SweepStepsAccepted(count);
      }
      if (valid) {
        // The accepted text replaces the default so that the field is redrawn with it, cut to its
        // width of 5.
        texts[k] = field.substr(0, 5);
        ShowField(p, 12, rows[k], labels[k], 15, 0, texts[k], 5, 0, 7);
        break;
      }
      Beep(p);
    }
  }
  // Stored only after all three fields are accepted, so the caller never holds a half-entered
  // range.
  minFactor = minimal;
  maxFactor = maximal;
  steps = static_cast<uint16_t>(count);
}

}  // namespace chorvox
