// SPDX-License-Identifier: MIT
#pragma once
// A set of screen pixels as the outlines of its areas: closed polygons along pixel edges,
// each area's outer edge clockwise on the screen (y down) and its holes counter-clockwise,
// so that filling them by the non-zero rule paints exactly the pixels.
#include <vector>

#include "platform/drawing_record.h"

namespace chorvox {

struct EdgePoint {
  int x = 0, y = 0;  // a pixel corner: pixel (x, y) spans x..x+1, y..y+1
  bool operator==(const EdgePoint&) const = default;
};
using Outline = std::vector<EdgePoint>;  // corners in order, the last joined to the first

// The outlines of the pixels in `runs` (runs may overlap). Pixels that touch only at a corner
// belong to separate outlines.
std::vector<Outline> TraceRegion(const std::vector<PixelRun>& runs);

// Pixels as runs of neighbours in a row, rows top down; duplicates merged.
std::vector<PixelRun> RunsOfPixels(std::vector<EdgePoint> pixels);

}  // namespace chorvox
