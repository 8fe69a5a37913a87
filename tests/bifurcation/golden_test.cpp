// Finished bifurcation screens of two shipped animals compared with reviewed images, pixel
// for pixel. On a mismatch the actual image and a difference image are written beside the
// expected one; after an intended change, look at them and re-record with
// CHORVOX_RECORD_GOLDEN=1 ./build/test_bifurcation --gtest_filter='BifurcationGolden*'.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bifurcation/bifurcation_runs.h"
#include "bifurcation/bifurcation_test_support.h"
#include "model/animal_file.h"
#include "platform/render.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(CHORVOX_SOURCE_DIR) / "tests" / "bifurcation" / "golden";

bool ReadPng(const fs::path& path, RgbImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

void ExpectMatchesGolden(const Surface& surface, const std::string& name) {
  RgbImage actual;
  RenderSurface(surface, 1, true, actual);
  const fs::path golden = kGoldenDir / (name + ".png");
  const char* record = std::getenv("CHORVOX_RECORD_GOLDEN");
  if (record != nullptr && std::string(record) == "1") {
    WritePng(golden.string(), actual);
    GTEST_SKIP() << "recorded " << golden;
  }
  RgbImage expected;
  ASSERT_TRUE(ReadPng(golden, expected)) << "cannot read " << golden;
  ASSERT_EQ(expected.rgb.size(), actual.rgb.size());
  RgbImage diff = actual;
  int differing = 0;
  for (size_t i = 0; i + 2 < diff.rgb.size(); i += 3) {
    const bool same = expected.rgb[i] == actual.rgb[i] &&
                      expected.rgb[i + 1] == actual.rgb[i + 1] &&
                      expected.rgb[i + 2] == actual.rgb[i + 2];
    for (size_t k = 0; k < 3; ++k) {
      diff.rgb[i + k] = same ? static_cast<uint8_t>(actual.rgb[i + k] / 4) : (k == 0 ? 255 : 0);
    }
    differing += same ? 0 : 1;
  }
  if (differing > 0) {
    const fs::path actualPath = kGoldenDir / (name + ".actual.png");
    const fs::path diffPath = kGoldenDir / (name + ".diff.png");
    WritePng(actualPath.string(), actual);
    WritePng(diffPath.string(), diff);
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden
                  << "\n  actual: " << actualPath << "\n  difference: " << diffPath;
  }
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
