// SPDX-License-Identifier: MIT
#pragma once
// Whole screens compared with reviewed images, pixel for pixel. On a mismatch the actual image
// and a difference image are written beside the expected one; after an intended change, look
// at them and re-record with CHORVOX_RECORD_GOLDEN=1 and the test's filter.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render.h"
#include "png/png_file.h"

namespace chorvox::testing {

// Reads a PNG file as 8-bit RGB; false when it cannot.
inline bool ReadPng(const std::filesystem::path& path, RgbImage& out) {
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

// The actual image darkened, with every differing pixel in pure red.
inline RgbImage GoldenDifference(const RgbImage& expected, const RgbImage& actual, int& differing) {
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

inline void ExpectMatchesGolden(const Surface& surface, const std::filesystem::path& dir,
                                const std::string& name) {
  namespace fs = std::filesystem;
  RgbImage actual;
  RenderSurface(surface, 1, true, actual);
  const fs::path golden = dir / (name + ".png");
  const char* record = std::getenv("CHORVOX_RECORD_GOLDEN");
  if (record != nullptr && std::string(record) == "1") {
    WritePng(golden.string(), actual);
    GTEST_SKIP() << "recorded " << golden;
  }
  RgbImage expected;
  ASSERT_TRUE(ReadPng(golden, expected)) << "cannot read " << golden;
  int differing = 0;
  const RgbImage diff = GoldenDifference(expected, actual, differing);
  if (expected.width != actual.width || expected.height != actual.height || differing > 0) {
    const fs::path actualPath = dir / (name + ".actual.png");
    const fs::path diffPath = dir / (name + ".diff.png");
    WritePng(actualPath.string(), actual);
    WritePng(diffPath.string(), diff);
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden
                  << "\n  actual: " << actualPath << "\n  difference: " << diffPath
                  << "\n  after an intended change, look at both and re-record with "
                     "CHORVOX_RECORD_GOLDEN=1";
  }
}

}  // namespace chorvox::testing
