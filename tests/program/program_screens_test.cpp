// SPDX-License-Identifier: MIT
// The two screens reached from the Chorusing menu in whole-program runs on the headless device.
#include <functional>

#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"
#include "support/program_run.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

// The screen as drawn directly for records 1 and 4 of the tests' animal file.
std::array<uint8_t, Surface::kWidth * Surface::kHeight> Expected(
    void (*draw)(Platform&, const OscillatorPair&)) {
  HeadlessDevice device;
  Platform p(device);
  draw(p, TestPair(1, 4));
  return p.gfx.Pixels();
}

struct ScreenCase {
  const char* key;
  const char* menuWithEntrySelected;  // the Chorusing menu, focused, on the screen's entry
  void (*draw)(Platform&, const OscillatorPair&);
};

TEST(ChorusingScreens, OpenWithTwoAnimalsIgnoreOtherKeysAndReturnOnEsc) {
  ScratchDir dir;
  // Record 1 for A (the first row of the animal table), record 4 for B.
  const std::string choose = " N Enter N Down Down Down Enter";
  for (const ScreenCase& c : {ScreenCase{"P", "C", DrawCouplingMapScreen},
                              ScreenCase{"R", "C Down", DrawPrcPoincareScreen}}) {
    SCOPED_TRACE(c.key);
    const ProgramRun menu = RunKeys(c.menuWithEntrySelected);
    ASSERT_TRUE(menu.scriptEnded);
    const std::string open = std::string("C ") + c.key + choose;
    const ProgramRun shown = RunKeys(open);
    ASSERT_TRUE(shown.scriptEnded);
    ASSERT_TRUE(shown.platform->gfx.IsOpen());
    EXPECT_TRUE(shown.platform->gfx.Pixels() == Expected(c.draw));

    // Other keys, extended ones too, leave the screen as it is and keep it open.
    const ProgramRun ignored = RunKeys(open + " Up F1 Left x Enter Space");
    ASSERT_TRUE(ignored.scriptEnded);
    ASSERT_TRUE(ignored.platform->gfx.IsOpen());
    EXPECT_TRUE(ignored.platform->gfx.Pixels() == shown.platform->gfx.Pixels());

    // Esc: back to the very same text screen, the Chorusing menu focused again.
    const ProgramRun back = RunKeys(open + " Up F1 Esc");
    ASSERT_TRUE(back.scriptEnded);
    EXPECT_FALSE(back.platform->gfx.IsOpen());
    EXPECT_TRUE(back.platform->text.Page() == menu.platform->text.Page());
    // The menu takes keys again: the same screen opens once more, without a dialog.
    const ProgramRun again = RunKeys(open + " Esc " + c.key);
    ASSERT_TRUE(again.platform->gfx.IsOpen());
    EXPECT_TRUE(again.platform->gfx.Pixels() == shown.platform->gfx.Pixels());
  }
}

}  // namespace
}  // namespace chorvox::testing
