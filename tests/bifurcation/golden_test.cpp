// Finished bifurcation screens of two shipped animals compared with reviewed images, pixel
// for pixel. On a mismatch the actual image and a difference image are written beside the
// expected one; after an intended change, look at them and re-record with
// CHORVOX_RECORD_GOLDEN=1 ./build/test_bifurcation --gtest_filter='BifurcationGolden*'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bifurcation/bifurcation_runs.h"
#include "bifurcation/bifurcation_test_support.h"
#include "model/animal_file.h"
#include "platform/render.h"
#include "support/golden.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(CHORVOX_SOURCE_DIR) / "tests" / "bifurcation" / "golden";

void ExpectMatchesGolden(const Surface& surface, const std::string& name) {
  chorvox::testing::ExpectMatchesGolden(surface, kGoldenDir, name);
}

AnimalPair ShippedAnimals(int a, int b) {
  AnimalTable table;
  const int count = ReadAnimalFile((fs::path(CHORVOX_RUN_DIR) / "TIERE.DAT").string(), table);
  EXPECT_GE(count, std::max(a, b));
  return {table[static_cast<size_t>(a)], table[static_cast<size_t>(b)]};
}

TEST(BifurcationGolden, PhaseDiagramWithTheCouplingMapOfTheMark) {
  BifurcationRenderOptions options;
  options.kind = SweepKind::kPhase;
  options.minFactor = 0.5;
  options.maxFactor = 2.0;
  options.steps = 400;
  options.cursor = 90;
  options.select = true;
  options.view = 1;
  Screen s;
  RenderBifurcationScreen(s.p(), ShippedAnimals(1, 2), options);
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
  options.view = 2;
  Screen s;
  RenderBifurcationScreen(s.p(), ShippedAnimals(1, 2), options);
  ExpectMatchesGolden(s.g(), "oscillator_a_1_2_poincare");
}

}  // namespace
}  // namespace chorvox::testing
