// SPDX-License-Identifier: MIT
// Whole screens from the tests' animal file compared with reviewed images, pixel for pixel.
// On a mismatch the actual image and a difference image are written beside the expected one;
// after an intended change, re-record with CHORVOX_RECORD_GOLDEN=1.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/render.h"
#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(CHORVOX_SOURCE_DIR) / "tests" / "screens" / "golden";

void ExpectMatchesGolden(const Surface& surface, const std::string& name) {
  chorvox::testing::ExpectMatchesGolden(surface, kGoldenDir, name);
}

class GoldenScreens : public ScreenTest {};

TEST_F(GoldenScreens, CouplingMapScreen) {
  DrawCouplingMapScreen(p_, TestPair(1, 4));
  ExpectMatchesGolden(p_.gfx, "pcm_1_4");
}

TEST_F(GoldenScreens, PrcPoincareScreen) {
  DrawPrcPoincareScreen(p_, TestPair(1, 4));
  ExpectMatchesGolden(p_.gfx, "prc_1_4");
}

TEST_F(GoldenScreens, CouplingMapScreenOfOneAnimalAtTwoIntensities) {
  DrawCouplingMapScreen(p_, TestPair(1, 2));
  ExpectMatchesGolden(p_.gfx, "pcm_1_2");
}

}  // namespace
}  // namespace chorvox::testing
