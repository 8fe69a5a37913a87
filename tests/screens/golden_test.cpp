// Whole screens from the shipped animal file compared with reviewed images, pixel for pixel.
// On a mismatch the actual image and a difference image are written beside the expected one;
// after an intended change, re-record with CHORVOX_RECORD_GOLDEN=1.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "coupling/coupling_map_screen.h"
#include "platform/render.h"
#include "prc/prc_poincare_screen.h"
#include "screen_fixture.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(CHORVOX_SOURCE_DIR) / "tests" / "screens" / "golden";

// Differing pixels in red over a dimmed copy of the expected image.
RgbImage Difference(const RgbImage& expected, const RgbImage& actual, int& differing) {
  RgbImage diff = actual;
  differing = 0;
  for (size_t i = 0; i + 2 < diff.rgb.size(); i += 3) {
    const bool same = i + 2 < expected.rgb.size() && expected.rgb[i] == actual.rgb[i] &&
                      expected.rgb[i + 1] == actual.rgb[i + 1] &&
                      expected.rgb[i + 2] == actual.rgb[i + 2];
    if (same) {
      for (int k = 0; k < 3; ++k) diff.rgb[i + k] = static_cast<uint8_t>(actual.rgb[i + k] / 4);
    } else {
      ++differing;
      diff.rgb[i] = 255;
      diff.rgb[i + 1] = 0;
      diff.rgb[i + 2] = 0;
    }
  }
  return diff;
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
  int differing = 0;
  const RgbImage diff = Difference(expected, actual, differing);
  const bool same =
      expected.width == actual.width && expected.height == actual.height && differing == 0;
  if (!same) {
    const fs::path actualPath = kGoldenDir / (name + ".actual.png");
    const fs::path diffPath = kGoldenDir / (name + ".diff.png");
    WritePng(actualPath.string(), actual);
    WritePng(diffPath.string(), diff);
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden
                  << "\n  actual: " << actualPath << "\n  difference: " << diffPath
                  << "\n  if the change is intended, look at the actual image and re-record:"
                  << "\n  CHORVOX_RECORD_GOLDEN=1 ./build/test_screens --gtest_filter='Golden*'";
  }
}

class GoldenScreens : public ScreenTest {};

TEST_F(GoldenScreens, CouplingMapScreen) {
  DrawCouplingMapScreen(p_, ShippedPair(1, 4));
  ExpectMatchesGolden(p_.gfx, "pcm_1_4");
}

TEST_F(GoldenScreens, PrcPoincareScreen) {
  DrawPrcPoincareScreen(p_, ShippedPair(1, 4));
  ExpectMatchesGolden(p_.gfx, "prc_1_4");
}

TEST_F(GoldenScreens, CouplingMapScreenOfOneAnimalAtTwoIntensities) {
  DrawCouplingMapScreen(p_, ShippedPair(1, 2));
  ExpectMatchesGolden(p_.gfx, "pcm_1_2");
}

// The guide's screenshots are these screens too; after a re-recording they must be rendered
// again (chorvox render --screen pcm|prc --animals build/run/TIERE.DAT --a 1 --b 4).
TEST(GuideScreenshots, MatchTheGoldenScreens) {
  for (const char* name : {"pcm", "prc"}) {
    RgbImage shot, golden;
    ASSERT_TRUE(
        ReadPng(fs::path(CHORVOX_SOURCE_DIR) / "docs/images" / (std::string(name) + ".png"), shot));
    ASSERT_TRUE(ReadPng(kGoldenDir / (std::string(name) + "_1_4.png"), golden));
    EXPECT_TRUE(shot.width == golden.width && shot.rgb == golden.rgb)
        << "docs/images/" << name << ".png is out of date";
  }
}

}  // namespace
}  // namespace chorvox::testing
