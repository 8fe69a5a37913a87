// SPDX-License-Identifier: MIT
// The window's keyboard table, typed text and the placement of the screen in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "frontends/sdl/sdl_host.h"

namespace chorvox {
namespace {

using Codes = std::vector<uint8_t>;

struct KeyCase {
  SDL_Keycode key;
  uint16_t mod;
  // Two bytes for an extended key (0, then the scan code), one for a character or control code,
  // none for a press that gives the program nothing.
  Codes codes;
};

class SdlKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeyTest, GivesThePcCodes) {
  EXPECT_EQ(KeyCodesFor(GetParam().key, GetParam().mod), GetParam().codes)
      << SDL_GetKeyName(GetParam().key) << " mod " << GetParam().mod;
}

// Function keys count up from 59 for F1, so F10 is 68. With Shift, Ctrl or Alt, F1 moves to 84, 94
// or 104. Ctrl with a letter gives its place in the alphabet: C is 3, Z is 26. The keypad's 4 with
// Ctrl becomes Ctrl+Left, 115.
INSTANTIATE_TEST_SUITE_P(
    PcKeys, SdlKeyTest,
    ::testing::Values(
        KeyCase{SDLK_F1, KMOD_NONE, {0, 59}}, KeyCase{SDLK_F2, KMOD_NONE, {0, 60}},
        KeyCase{SDLK_F5, KMOD_NONE, {0, 63}}, KeyCase{SDLK_F10, KMOD_NONE, {0, 68}},
        KeyCase{SDLK_F1, KMOD_LSHIFT, {0, 84}}, KeyCase{SDLK_F1, KMOD_RCTRL, {0, 94}},
        KeyCase{SDLK_F1, KMOD_LALT, {0, 104}}, KeyCase{SDLK_UP, KMOD_NONE, {0, 72}},
        KeyCase{SDLK_DOWN, KMOD_NONE, {0, 80}}, KeyCase{SDLK_LEFT, KMOD_NONE, {0, 75}},
        KeyCase{SDLK_RIGHT, KMOD_NONE, {0, 77}}, KeyCase{SDLK_LEFT, KMOD_LCTRL, {0, 115}},
        KeyCase{SDLK_RIGHT, KMOD_RCTRL, {0, 116}}, KeyCase{SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        KeyCase{SDLK_PAGEDOWN, KMOD_NONE, {0, 81}}, KeyCase{SDLK_HOME, KMOD_NONE, {0, 71}},
        KeyCase{SDLK_END, KMOD_NONE, {0, 79}}, KeyCase{SDLK_INSERT, KMOD_NONE, {0, 82}},
        KeyCase{SDLK_DELETE, KMOD_NONE, {0, 83}},
        // Shift does not change a cursor key; Num Lock does not matter to it either.
        KeyCase{SDLK_UP, KMOD_LSHIFT, {0, 72}}, KeyCase{SDLK_LEFT, KMOD_NUM, {0, 75}},
        KeyCase{SDLK_RETURN, KMOD_NONE, {13}}, KeyCase{SDLK_KP_ENTER, KMOD_NONE, {13}},
        KeyCase{SDLK_ESCAPE, KMOD_NONE, {27}}, KeyCase{SDLK_TAB, KMOD_NONE, {9}},
        KeyCase{SDLK_TAB, KMOD_LSHIFT, {0, 15}}, KeyCase{SDLK_BACKSPACE, KMOD_NONE, {8}},
        KeyCase{SDLK_c, KMOD_LCTRL, {3}}, KeyCase{SDLK_z, KMOD_RCTRL, {26}},
        // The keypad's cursor block counts while Num Lock is off; with it, it types digits.
        KeyCase{SDLK_KP_8, KMOD_NONE, {0, 72}}, KeyCase{SDLK_KP_4, KMOD_LCTRL, {0, 115}},
        KeyCase{SDLK_KP_3, KMOD_NONE, {0, 81}}, KeyCase{SDLK_KP_8, KMOD_NUM, {}},
        // Characters arrive as typed text, not as key presses.
        KeyCase{SDLK_a, KMOD_NONE, {}}, KeyCase{SDLK_q, KMOD_LSHIFT, {}},
        KeyCase{SDLK_SPACE, KMOD_NONE, {}}, KeyCase{SDLK_1, KMOD_NONE, {}},
        KeyCase{SDLK_LSHIFT, KMOD_LSHIFT, {}}));

// Alt decides for Enter: with either Alt key it switches full screen, alone it is left to the
// program as 13. F10 is likewise not taken.
TEST(SdlKeys, WindowKeepsFullScreenAndScreenshotKeys) {
  EXPECT_EQ(WindowKeyFor(SDLK_F11, KMOD_NONE), WindowKey::kToggleFullScreen);
  EXPECT_EQ(WindowKeyFor(SDLK_RETURN, KMOD_LALT), WindowKey::kToggleFullScreen);
  EXPECT_EQ(WindowKeyFor(SDLK_KP_ENTER, KMOD_RALT), WindowKey::kToggleFullScreen);
  EXPECT_EQ(WindowKeyFor(SDLK_F12, KMOD_NONE), WindowKey::kScreenshot);
  EXPECT_EQ(WindowKeyFor(SDLK_RETURN, KMOD_NONE), WindowKey::kNone);
  EXPECT_EQ(WindowKeyFor(SDLK_F10, KMOD_NONE), WindowKey::kNone);
}

TEST(SdlKeys, TypedTextIsTakenToCodePage437) {
  EXPECT_EQ(TextCodesFor("ä"), Codes{132});
  EXPECT_EQ(TextCodesFor("ö"), Codes{148});
  EXPECT_EQ(TextCodesFor("ü"), Codes{129});
  // The outer parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(TextCodesFor("aB 1"), (Codes{'a', 'B', ' ', '1'}));
  EXPECT_EQ(TextCodesFor("Σé"), (Codes{228, 130}));
  // No code page 437 form, or the glyph of a control code: ignored.
  EXPECT_EQ(TextCodesFor("€"), Codes{});
  // A character without a code is dropped alone; its neighbours stay.
  EXPECT_EQ(TextCodesFor("x€y"), (Codes{'x', 'y'}));
  // Code page 437 draws these glyphs at 27 and 13, which the program would take for Escape and
  // Enter.
  EXPECT_EQ(TextCodesFor("←♪"), Codes{});
  // Tab and Enter already arrive as key presses (9 and 13), so taking them from text too would
  // enter them twice.
  EXPECT_EQ(TextCodesFor("\t\r"), Codes{});
  EXPECT_EQ(TextCodesFor("\xc3"), Codes{});  // cut UTF-8
}

struct PlaceCase {
  int w, h;
  ScreenPlacement expected;
};

class PlaceScreenTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceScreenTest, WholeFactorCentred) {
  const ScreenPlacement p = PlaceScreen(GetParam().w, GetParam().h);
  const ScreenPlacement& e = GetParam().expected;
  EXPECT_EQ(p.x, e.x);
  EXPECT_EQ(p.y, e.y);
  EXPECT_EQ(p.width, e.width);
  EXPECT_EQ(p.height, e.height);
  EXPECT_EQ(p.scale, e.scale);
}

// The factor is the smaller whole quotient of width by 640 and height by 480, at least 1: 1920 x
// 1080 gives min(3, 2) = 2, so 1280 x 960 with margins of 640 / 2 = 320 and 120 / 2 = 60. Odd
// margins round down: 1279 - 640 = 639 gives 319. At 2000 x 300 the height limits: 300 * 4 / 3 =
// 400 wide, at x = 800.
INSTANTIATE_TEST_SUITE_P(Windows, PlaceScreenTest,
                         ::testing::Values(PlaceCase{640, 480, {0, 0, 640, 480, 1}},
                                           PlaceCase{1279, 959, {319, 239, 640, 480, 1}},
                                           PlaceCase{1280, 1024, {0, 32, 1280, 960, 2}},
                                           PlaceCase{1920, 1080, {320, 60, 1280, 960, 2}},
                                           PlaceCase{3840, 2160, {640, 120, 2560, 1920, 4}},
                                           // smaller than the screen: scaled down, still 4:3
                                           PlaceCase{320, 480, {0, 120, 320, 240, 1}},
                                           PlaceCase{2000, 300, {800, 0, 400, 300, 1}}));

}  // namespace
}  // namespace chorvox
