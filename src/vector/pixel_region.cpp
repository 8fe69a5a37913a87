// SPDX-License-Identifier: MIT
#include "vector/pixel_region.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

namespace chorvox {
namespace {

// Directions along pixel edges in turning order: a right turn is the next one.
constexpr int kDx[4] = {1, 0, -1, 0};  // east, south, west, north (y down)
constexpr int kDy[4] = {0, 1, 0, -1};
constexpr int kEast = 0, kSouth = 1, kWest = 2, kNorth = 3;

uint8_t Bit(int direction) {
  return static_cast<uint8_t>(1u << direction);
}

// The region's pixels in a mask with a clear border, and the edges that leave each corner.
// An edge runs with the region on its right: along the top of a pixel eastwards, down its
// right side, westwards along its bottom and up its left side.
struct EdgeMap {
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> in;   // (w + 2) x (h + 2)
  std::vector<uint8_t> out;  // (w + 1) x (h + 1) corners: bits of the directions leaving it

  explicit EdgeMap(const std::vector<PixelRun>& runs) {
    int right = INT_MIN, bottom = INT_MIN;
    left = top = INT_MAX;
    for (const PixelRun& r : runs) {
      if (r.x2 < r.x1) continue;
      left = std::min(left, r.x1), right = std::max(right, r.x2);
      top = std::min(top, r.y), bottom = std::max(bottom, r.y);
    }
    if (right < left) return;
    w = right - left + 1, h = bottom - top + 1;
    in.assign(static_cast<size_t>(w + 2) * (h + 2), 0);
    for (const PixelRun& r : runs) {
      if (r.x2 < r.x1) continue;
      std::fill_n(in.begin() + Inside(r.x1 - left, r.y - top), r.x2 - r.x1 + 1, 1);
    }
    out.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!in[Inside(x, y)]) continue;
        if (!in[Inside(x, y - 1)]) out[Corner(x, y)] |= Bit(kEast);
        if (!in[Inside(x + 1, y)]) out[Corner(x + 1, y)] |= Bit(kSouth);
        if (!in[Inside(x, y + 1)]) out[Corner(x + 1, y + 1)] |= Bit(kWest);
        if (!in[Inside(x - 1, y)]) out[Corner(x, y + 1)] |= Bit(kNorth);
      }
    }
  }
  size_t Inside(int x, int y) const { return static_cast<size_t>(y + 1) * (w + 2) + (x + 1); }
  size_t Corner(int x, int y) const { return static_cast<size_t>(y) * (w + 1) + x; }

  // Follows the edges from corner (sx, sy) until they close, taking each one out of the map.
  // Where two edges leave a corner (pixels touching at the corner only) the right turn is
  // taken, which keeps the two pixels apart.
  Outline Trace(int sx, int sy) {
    int first = 0;
    while (!(out[Corner(sx, sy)] & Bit(first))) ++first;
    Outline outline{{sx + left, sy + top}};
    int x = sx, y = sy, d = first;
    out[Corner(x, y)] &= static_cast<uint8_t>(~Bit(d));
    for (;;) {
      x += kDx[d], y += kDy[d];
      int next = -1;
      for (const int c : {(d + 1) % 4, d, (d + 3) % 4}) {
        if (x == sx && y == sy && c == first) break;
        if (out[Corner(x, y)] & Bit(c)) {
          next = c;
          break;
        }
      }
      if (next < 0) break;  // back at the start
      out[Corner(x, y)] &= static_cast<uint8_t>(~Bit(next));
      if (next != d) outline.push_back({x + left, y + top});
      d = next;
    }
    assert(x == sx && y == sy);
    if (d == first) outline.erase(outline.begin());  // the start lies within a straight edge
    return outline;
  }
};

}  // namespace

std::vector<Outline> TraceRegion(const std::vector<PixelRun>& runs) {
  EdgeMap map(runs);
  std::vector<Outline> outlines;
  for (int y = 0; y < map.h + 1 && map.w > 0; ++y) {
    for (int x = 0; x < map.w + 1; ++x) {
      while (map.out[map.Corner(x, y)]) outlines.push_back(map.Trace(x, y));
    }
  }
  return outlines;
}

std::vector<PixelRun> RunsOfPixels(std::vector<EdgePoint> pixels) {
  std::sort(pixels.begin(), pixels.end(), [](const EdgePoint& a, const EdgePoint& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::vector<PixelRun> runs;
  for (const EdgePoint& p : pixels) {
    if (!runs.empty() && runs.back().y == p.y && p.x <= runs.back().x2 + 1) {
      runs.back().x2 = std::max(runs.back().x2, p.x);
    } else {
      runs.push_back({p.y, p.x, p.x});
    }
  }
  return runs;
}

}  // namespace chorvox
