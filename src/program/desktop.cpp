// SPDX-License-Identifier: MIT
#include "program/desktop.h"

#include <string>

#include "platform/cp437.h"
#include "textui/text_utils.h"

namespace chorvox {

const char* const TitleText = "CHORVOX by the CHORVOX project, 2026";

// One line for each of the panel rows 7, 8, 10, 11, 13, 14, 15, 17, 18, 19.
const std::array<const char*, 10> CreditLines = {
    "the CHORVOX project",
    "2026",
    "Free teaching software",
    "for biologists and their students",
    "Two calling animals whose calls",
    "reset each other's rhythm:",
    "response curves and Poincaré maps",
    "Please report problems on",
    "the project's issue tracker",
    "F1 in any menu opens the help",
};

namespace {

constexpr const char* kProgramName = "CHORVOX";
// Runs parallel to CreditLines by index: a line added there needs a row here, or the loop in
// ShowCredits reads past the end. The skipped rows 9, 12 and 16 leave blank lines between the
// groups.
constexpr int kCreditRows[10] = {7, 8, 10, 11, 13, 14, 15, 17, 18, 19};

struct Banner {
  std::string upper, middle, lower;
};

// ▄▄▄ over ∙C∙H∙…∙ over ▀▀▀, each 2 x length + 1 characters.
Banner MakeBanner(std::string_view name) {
  // One character each to start with, then two per letter, so the rows stay equally long: 7
  // letters give 15. The bytes are already code page 437 and are written without Cp437.
  Banner b{std::string(1, '\xDC'), std::string(1, '\xF9'), std::string(1, '\xDF')};
  for (char letter : name) {
    b.upper += "\xDC\xDC";
    b.middle += letter;
    b.middle += '\xF9';
    b.lower += "\xDF\xDF";
  }
  return b;
}

}  // namespace

void ShowDesktop(Platform& p) {
  TextPage& t = p.text;
  t.SetTextMode(3);
  t.SetTextBackground(4);
  t.ClearScreen();

  // Narrowing the window to one row first makes ClearScreen paint that row alone and keeps the
  // desktop colour above it.
  t.SetWindow(1, 25, 80, 25);
  t.SetTextBackground(3);
  t.ClearScreen();
  t.Write("         ");
  t.SetTextColor(0);
  t.WriteChar(178);  // ▓

  t.SetWindow(1, 1, 80, 1);
  t.SetTextBackground(7);
  t.ClearScreen();
  t.SetTextColor(0);
  WriteCentered(p, Cp437(TitleText), 1);
}

void ShowCredits(Platform& p, bool shown) {
  TextPage& t = p.text;
  // Set for both cases, so hiding works on the same 46 x 21 cells that showing filled.
  t.SetWindow(30, 3, 75, 23);
  if (shown) {
    ShadowWindow(p, 4, true);
    t.SetTextBackground(1);
    t.ClearScreen();
    DrawDoubleBox(p, 14);
    const Banner banner = MakeBanner(kProgramName);
    WriteCentered(p, banner.upper, 3);
    WriteCentered(p, banner.middle, 4);
    WriteCentered(p, banner.lower, 5);
    WriteCentered(p, "by", 6);
    for (size_t i = 0; i < CreditLines.size(); ++i) {
      WriteCentered(p, Cp437(CreditLines[i]), kCreditRows[i]);
    }
  } else {
    // The desktop's own background from ShowDesktop, set before the call so that the panel's place
    // matches its surroundings.
    t.SetTextBackground(4);
    ShadowWindow(p, 4, false);
  }
  t.SetTextColor(7);
}

}  // namespace chorvox
