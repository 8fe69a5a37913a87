// SPDX-License-Identifier: MIT
// The page's keys: the browser's key events give the codes the desktop window gives for the
// same keys, and the page keeps F11, F12 and Alt+Enter as the window does.
#include "frontends/web/web_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/sdl/sdl_host.h"

namespace chorvox {
namespace {

using Codes = std::vector<uint8_t>;

// Sets only the two names; the modifier flags keep the defaults of DomKeyEvent, which the tests
// count on as not pressed.
DomKeyEvent Key(std::string_view key, std::string_view code = "") {
  DomKeyEvent e;
  e.key = key;
  e.code = code;
  return e;
}

// Works on a copy and sets all three flags, so a flag set earlier is overwritten by a false here.
// The meta and altGraph flags are left as they were.
DomKeyEvent With(DomKeyEvent e, bool shift, bool ctrl, bool alt) {
  e.shift = shift, e.ctrl = ctrl, e.alt = alt;
  return e;
}

// One key as the window and the browser name it.
struct SameKey {
  SDL_Keycode sdl;
  // What the key means under the current layout and Num Lock state; the next field names its
  // physical place. Only the latter tells the two Enter keys apart.
  const char* key;
  const char* code;
};

// Each row is compared under every modifier set of the test below. The names are those of the
// unmodified key, so letters stand in lower case even when Shift is added.
const SameKey kSameKeys[] = {
    {SDLK_RETURN, "Enter", "Enter"},
    {SDLK_KP_ENTER, "Enter", "NumpadEnter"},
    {SDLK_ESCAPE, "Escape", "Escape"},
    {SDLK_TAB, "Tab", "Tab"},
    {SDLK_BACKSPACE, "Backspace", "Backspace"},
    {SDLK_UP, "ArrowUp", "ArrowUp"},
    {SDLK_DOWN, "ArrowDown", "ArrowDown"},
    {SDLK_LEFT, "ArrowLeft", "ArrowLeft"},
    {SDLK_RIGHT, "ArrowRight", "ArrowRight"},
    {SDLK_HOME, "Home", "Home"},
    {SDLK_END, "End", "End"},
    {SDLK_PAGEUP, "PageUp", "PageUp"},
    {SDLK_PAGEDOWN, "PageDown", "PageDown"},
    {SDLK_INSERT, "Insert", "Insert"},
    {SDLK_DELETE, "Delete", "Delete"},
    {SDLK_F1, "F1", "F1"},
    {SDLK_F2, "F2", "F2"},
    {SDLK_F5, "F5", "F5"},
    {SDLK_F9, "F9", "F9"},
    {SDLK_F10, "F10", "F10"},
    // The keypad with Num Lock off reports cursor-key names.
    {SDLK_KP_8, "ArrowUp", "Numpad8"},
    {SDLK_KP_2, "ArrowDown", "Numpad2"},
    {SDLK_KP_4, "ArrowLeft", "Numpad4"},
    {SDLK_KP_6, "ArrowRight", "Numpad6"},
    {SDLK_KP_7, "Home", "Numpad7"},
    {SDLK_KP_1, "End", "Numpad1"},
    {SDLK_KP_9, "PageUp", "Numpad9"},
    {SDLK_KP_3, "PageDown", "Numpad3"},
    {SDLK_KP_0, "Insert", "Numpad0"},
    {SDLK_KP_PERIOD, "Delete", "NumpadDecimal"},
    {SDLK_KP_5, "Clear", "Numpad5"},
    {SDLK_a, "a", "KeyA"},
    {SDLK_q, "q", "KeyQ"},
    {SDLK_z, "z", "KeyZ"},
};

TEST(WebKeys, EveryKeyGivesTheWindowsCodesWithEveryModifier) {
  // Each row states the same modifiers twice, as SDL's bit mask for the window and as flags for
  // the page. The two must agree, or the comparison sets different key presses side by side.
  const struct {
    uint16_t sdl;
    bool shift, ctrl, alt;
  } mods[] = {{KMOD_NONE, false, false, false},
              {KMOD_LSHIFT, true, false, false},
              {KMOD_LCTRL, false, true, false},
              {KMOD_LALT, false, false, true},
              {KMOD_LCTRL | KMOD_LSHIFT, true, true, false},
              {KMOD_LALT | KMOD_LCTRL, false, true, true}};
  int withCodes = 0;
  for (const SameKey& k : kSameKeys) {
    for (const auto& m : mods) {
      // Alt+Enter is the full-screen key in both.
      if (m.alt && (k.sdl == SDLK_RETURN || k.sdl == SDLK_KP_ENTER)) continue;
      // The window's answer is the expected value, so the table holds no codes of its own and a
      // change in KeyCodesFor must be matched by TranslateDomKey.
      const Codes window = KeyCodesFor(k.sdl, m.sdl);
      const DomKeyResult page = TranslateDomKey(With(Key(k.key, k.code), m.shift, m.ctrl, m.alt));
      // A letter without Ctrl types: the window's text input and the page's typed text.
      const bool typed = k.key[1] == '\0' && !m.ctrl && !m.alt;
      // A one-character name is known by the terminator at index 1, which is within bounds because
      // no name in the table is empty. Such a key arrives in the window as text, so KeyCodesFor
      // has no matching answer to compare.
      if (typed) continue;
      EXPECT_EQ(page.codes, window) << k.key << " " << k.code << " mods " << m.sdl;
      EXPECT_EQ(page.pageKey, PageKey::kNone) << k.key;
      withCodes += !window.empty();
    }
  }
  // 34 keys under 6 modifier sets make 204 pairs. Alt+Enter takes out 4 and the typed letters 6,
  // which leaves 194 compared, and more than 150 of these must give codes.
  EXPECT_GT(withCodes, 150);  // the comparison saw the table, not only empty answers
}

// An empty code list means that the key is left to the browser.
struct DomCase {
  DomKeyEvent event;
  Codes codes;
};

// Meta and AltGr are not printed, so F5 with Meta reads like plain F5 in a failure message.
void PrintTo(const DomCase& c, std::ostream* os) {
  *os << c.event.key << " " << c.event.code << (c.event.shift ? " shift" : "")
      << (c.event.ctrl ? " ctrl" : "") << (c.event.alt ? " alt" : "");
}

class DomKeyTest : public ::testing::TestWithParam<DomCase> {};

TEST_P(DomKeyTest, GivesThePcCodes) {
  const DomKeyResult r = TranslateDomKey(GetParam().event);
  EXPECT_EQ(r.codes, GetParam().codes) << GetParam().event.key << " " << GetParam().event.code;
  // Taken and having codes are the same thing only for keys the page does not keep for itself. F12
  // is taken without codes, so it cannot be a row here and has its own test.
  EXPECT_EQ(r.taken(), !GetParam().codes.empty());
}

// Ctrl and Alt are set as well, so the altGraph flag alone marks the key as typing a character.
// The "@" case expects the character itself, not a shortcut.
DomKeyEvent AltGr(DomKeyEvent e) {
  e.ctrl = e.alt = e.altGraph = true;  // as a keyboard with AltGr reports it on some systems
  return e;
}

// Shows that Meta outweighs the key: F5 gives {0, 63} alone and nothing with Meta.
DomKeyEvent Meta(DomKeyEvent e) {
  e.meta = true;
  return e;
}

// Keys without a character give two bytes, a 0 and then the key's code, such as {0, 59} for F1 and
// {0, 84} with Shift. Ctrl with a letter gives its place in the alphabet, 1 for A and 5 for E,
// with or without Shift where both are listed. Ctrl+R would be 18 by that rule, but the browser's
// own shortcuts are expected to give nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, DomKeyTest,
    ::testing::Values(DomCase{Key("F1", "F1"), {0, 59}}, DomCase{Key("F5", "F5"), {0, 63}},
                      DomCase{With(Key("F1", "F1"), true, false, false), {0, 84}},
                      DomCase{With(Key("ArrowLeft", "ArrowLeft"), false, true, false), {0, 115}},
                      DomCase{With(Key("ArrowRight", "ArrowRight"), false, true, false), {0, 116}},
                      DomCase{With(Key("Tab", "Tab"), true, false, false), {0, 15}},
                      // Typed characters, taken to code page 437 as in the window.
                      DomCase{Key(" ", "Space"), {32}}, DomCase{Key("C", "KeyC"), {'C'}},
                      DomCase{With(Key("Q", "KeyQ"), true, false, false), {'Q'}},
                      DomCase{Key("7", "Digit7"), {'7'}}, DomCase{Key(".", "Period"), {'.'}},
                      DomCase{Key("ä", "Quote"), {132}}, DomCase{Key("ö", "Semicolon"), {148}},
                      DomCase{Key("ü", "BracketLeft"), {129}}, DomCase{Key("é", "Digit2"), {130}},
                      DomCase{Key("8", "Numpad8"),
                              {'8'}},  // the keypad with Num Lock on types digits
                      DomCase{AltGr(Key("@", "KeyQ")), {'@'}},
                      DomCase{With(Key("a", "KeyA"), false, true, false), {1}},
                      DomCase{With(Key("A", "KeyA"), true, true, false), {1}},
                      // No code page 437 form, no code: the browser keeps them.
                      DomCase{Key("€", "KeyE"), {}}, DomCase{Key("Dead", "BracketRight"), {}},
                      DomCase{Key("Shift", "ShiftLeft"), {}}, DomCase{Key("Unidentified", ""), {}},
                      DomCase{With(Key("a", "KeyA"), false, false, true), {}},
                      DomCase{With(Key("1", "Digit1"), false, true, false), {}},
                      // Reload, find, print and close stay the browser's.
                      DomCase{With(Key("r", "KeyR"), false, true, false), {}},
                      DomCase{With(Key("R", "KeyR"), true, true, false), {}},
                      DomCase{With(Key("f", "KeyF"), false, true, false), {}},
                      DomCase{With(Key("p", "KeyP"), false, true, false), {}},
                      DomCase{With(Key("w", "KeyW"), false, true, false), {}},
                      DomCase{With(Key("e", "KeyE"), false, true, false), {5}},
                      DomCase{Meta(Key("F5", "F5")), {}}, DomCase{Meta(Key("c", "KeyC")), {}}));

TEST(WebKeys, PageKeepsFullScreenAndScreenshotKeysAsTheWindowDoes) {
  EXPECT_EQ(TranslateDomKey(Key("F11", "F11")).pageKey, PageKey::kToggleFullScreen);
  EXPECT_EQ(TranslateDomKey(With(Key("Enter", "Enter"), false, false, true)).pageKey,
            PageKey::kToggleFullScreen);
  // The keypad's Enter differs only in its code and must switch the screen too.
  EXPECT_EQ(TranslateDomKey(With(Key("Enter", "NumpadEnter"), false, false, true)).pageKey,
            PageKey::kToggleFullScreen);
  EXPECT_EQ(TranslateDomKey(Key("F12", "F12")).pageKey, PageKey::kScreenshot);
  EXPECT_EQ(TranslateDomKey(Key("F12", "F12")).codes, Codes{});
  // F12 gives the program no codes, yet it must count as taken, because the page acts on it.
  EXPECT_TRUE(TranslateDomKey(Key("F12", "F12")).taken());
  // Enter without Alt belongs to the program, so Alt alone makes the difference.
  EXPECT_EQ(TranslateDomKey(Key("Enter", "Enter")).pageKey, PageKey::kNone);
  EXPECT_EQ(WindowKeyFor(SDLK_F11, KMOD_NONE), WindowKey::kToggleFullScreen);
  EXPECT_EQ(WindowKeyFor(SDLK_F12, KMOD_NONE), WindowKey::kScreenshot);
}

}  // namespace
}  // namespace chorvox
