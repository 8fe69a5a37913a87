// SPDX-License-Identifier: MIT
// Pixel sets traced into outlines: filled by the non-zero rule the outlines paint exactly the
// pixels, holes run against their areas, and pixels touching at a corner stay apart.
#include "vector/pixel_region.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace chorvox {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// '#' marks a pixel; rows top down, from (x0, y0).
Pixels FromArt(std::initializer_list<const char*> rows, int x0 = 0, int y0 = 0) {
  Pixels p;
  int y = y0;
  for (const char* row : rows) {
    for (int x = 0; row[x]; ++x)
      if (row[x] == '#') p.insert({x0 + x, y});
    ++y;
  }
  return p;
}

std::vector<PixelRun> RunsOf(const Pixels& p) {
  std::vector<EdgePoint> points;
  for (const auto& [x, y] : p) points.push_back({x, y});
  return RunsOfPixels(points);
}

// Winding number of the outlines around a point (crossings of a ray to the right).
int Winding(const std::vector<Outline>& outlines, double px, double py) {
  int w = 0;
  for (const Outline& o : outlines) {
    for (size_t k = 0; k < o.size(); ++k) {
      const EdgePoint& a = o[k];
      const EdgePoint& b = o[(k + 1) % o.size()];
      if (a.x != b.x || a.x < px) continue;  // vertical edges to the right only
      if (a.y <= py && b.y > py) --w;        // downwards
      if (b.y <= py && a.y > py) ++w;        // upwards
    }
  }
  return w;
}

long SignedArea(const Outline& o) {
  long twice = 0;
  for (size_t k = 0; k < o.size(); ++k) {
    const EdgePoint& a = o[k];
    const EdgePoint& b = o[(k + 1) % o.size()];
    twice += long(a.x) * b.y - long(b.x) * a.y;
  }
  return twice / 2;
}

struct RegionCase {
  const char* name;
  Pixels pixels;
  size_t outlines;  // how many closed outlines the set has (0: not counted)
};

class Regions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Regions, OutlinesPaintExactlyThePixels) {
  const RegionCase& c = GetParam();
  const std::vector<Outline> outlines = TraceRegion(RunsOf(c.pixels));
  if (c.outlines > 0) {
    EXPECT_EQ(outlines.size(), c.outlines);
  }
  long area = 0, holes = 0;
  for (const Outline& o : outlines) {
    ASSERT_GE(o.size(), 4u);
    for (size_t k = 0; k < o.size(); ++k) {  // corners only: every turn is a right angle
      const EdgePoint& a = o[(k + o.size() - 1) % o.size()];
      const EdgePoint& b = o[k];
      const EdgePoint& n = o[(k + 1) % o.size()];
      EXPECT_TRUE((a.x == b.x) != (b.x == n.x)) << c.name;
    }
    area += SignedArea(o);
    holes += SignedArea(o) < 0;
  }
  EXPECT_EQ(area, static_cast<long>(c.pixels.size()));
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -(1 << 20), y2 = -(1 << 20);
  for (const auto& [x, y] : c.pixels) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  for (int y = y1 - 1; y <= y2 + 1; ++y) {
    for (int x = x1 - 1; x <= x2 + 1; ++x) {
      const int w = Winding(outlines, x + 0.5, y + 0.5);
      EXPECT_EQ(w != 0, c.pixels.count({x, y}) == 1) << c.name << " at " << x << "," << y;
      EXPECT_LE(std::abs(w), 1);
    }
  }
}

Pixels RandomPixels() {
  std::mt19937 rng(7);
  Pixels p;
  for (int k = 0; k < 400; ++k) p.insert({int(rng() % 30) + 600, int(rng() % 30) + 440});
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Regions,
    ::testing::Values(RegionCase{"pixel", FromArt({"#"}, 5, 7), 1},
                      RegionCase{"run", FromArt({"#####"}), 1},
                      RegionCase{"ell", FromArt({"#..", "#..", "###"}), 1},
                      RegionCase{"ring", FromArt({"####", "#..#", "#..#", "####"}, 100, 3), 2},
                      RegionCase{"diagonal", FromArt({"#.", ".#"}), 2},
                      RegionCase{"checkerboard", FromArt({"#.#", ".#.", "#.#"}), 5},
                      RegionCase{"hole at a corner", FromArt({"###", "#.#", "###", "..#"}), 2},
                      RegionCase{"two rings", FromArt({"###.###", "#.#.#.#", "###.###"}), 4},
                      RegionCase{"the screen's corner", FromArt({"##", "#."}, 638, 478), 1},
                      RegionCase{"scattered", RandomPixels(), 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ' || ch == '\'') ch = '_';
      return n;
    });

TEST(PixelRegion, RunsMergeNeighboursAndDuplicates) {
  const std::vector<PixelRun> runs = RunsOfPixels({{5, 2}, {3, 2}, {4, 2}, {4, 2}, {9, 2}, {0, 1}});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].y, 1);
  EXPECT_EQ(runs[1].x1, 3);
  EXPECT_EQ(runs[1].x2, 5);
  EXPECT_EQ(runs[2].x1, 9);
  EXPECT_TRUE(TraceRegion({}).empty());
  EXPECT_TRUE(RunsOfPixels({}).empty());
}

}  // namespace
}  // namespace chorvox
