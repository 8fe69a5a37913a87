// SPDX-License-Identifier: MIT
// Finished bifurcation screens of two of the tests' animals compared with reviewed images,
// pixel for pixel. On a mismatch the actual image and a difference image are written beside
// the expected one; after an intended change, look at them and re-record with
// CHORVOX_RECORD_GOLDEN=1 ./build/test_screens --gtest_filter='BifurcationGolden*'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/animal_file.h"
#include "platform/render.h"
#include "screens/bifurcation_runs.h"
#include "support/bifurcation_fixture.h"
#include "support/golden.h"
#include "support/test_animals.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(CHORVOX_SOURCE_DIR) / "tests" / "screens" / "golden";

void ExpectMatchesGolden(const Surface& surface, const std::string& name) {
  chorvox::testing::ExpectMatchesGolden(surface, kGoldenDir, name);
}

TEST(BifurcationGolden, PhaseDiagramWithTheCouplingMapOfTheMark) {
  BifurcationRenderOptions options;
  options.kind = SweepKind::kPhase;
  options.minFactor = 0.5;
  options.maxFactor = 2.0;
  options.steps = 400;
  options.cursor = 90;
  options.select = true;
  options.view = SelectionView::kCouplingMap;
  Screen s;
  RenderBifurcationScreen(s.p(), TestAnimalPair(1, 2), options);
  ExpectMatchesGolden(s.g(), "phase_1_2_select");
}

TEST(BifurcationGolden, OscillatorADiagramWithThePoincareMapsOfTheMark) {
  BifurcationRenderOptions options;
  options.kind = SweepKind::kOscillatorA;
  options.minFactor = 0.5;
  options.maxFactor = 2.0;
  options.steps = 400;
  options.cursor = 90;
  options.select = true;
  options.view = SelectionView::kPoincare;
  Screen s;
  RenderBifurcationScreen(s.p(), TestAnimalPair(1, 2), options);
  ExpectMatchesGolden(s.g(), "oscillator_a_1_2_poincare");
}

}  // namespace
}  // namespace chorvox::testing
