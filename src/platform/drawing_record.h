// SPDX-License-Identifier: MIT
#pragma once
// The drawing calls of the graphics screen kept as shapes in screen coordinates while the
// surface records, so that a vector figure comes from the same calls as the pixels. Every
// pixel remembers the call that painted it last; a call that no pixel remembers any more
// shows nowhere and is dropped, so that a long animation keeps only what is still visible.
#include <cstdint>
#include <string>
#include <vector>

namespace chorvox {

enum class DrawKind : uint8_t {
  kClear,  // a box in the background colour (clearing the screen or the viewport)
  kFill,   // the pixels a flood fill painted, as runs
  kLine,   // a line with its style and thickness
  kArc,    // a circle or an elliptical arc
  kPixel,  // one pixel
  kText,   // a text in one of the three fonts
};

// Screen pixels, inclusive.
struct PixelBox {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1 || y2 < y1; }
};

// Pixels x1..x2 of row y.
struct PixelRun {
  int y = 0, x1 = 0, x2 = 0;
};

struct DrawnText {
  std::string cp437;
  int font = 0, size = 1;
  bool upwards = false;  // direction 1: turned 90 degrees counter-clockwise
  // The text's box as the pixels show it: `width` along the text, `height` across it. A point
  // (u, v) of the box, u along the text from its start and v down from its top, lies on the
  // screen at (originX + u, originY + v), or at (originX + v, originY - u) upwards; both in
  // pixel edges (pixel (x, y) covers x..x+1, y..y+1).
  int originX = 0, originY = 0;
  int width = 0, height = 0;
};

struct DrawOp {
  DrawKind kind = DrawKind::kPixel;
  uint8_t value = 0;  // the pixel value painted: colour 0..15, Surface::kBlinkBit for blinking
  PixelBox clip;      // the drawable area at the time
  // kClear: the box (x1, y1)-(x2, y2); kPixel: (x1, y1); kLine: from (x1, y1) to (x2, y2);
  // kArc: the centre (x1, y1) and the radii x2, y2. Screen pixels.
  long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int lineStyle = 0;  // kLine: 0 solid, 1 dotted, 2 centre, 3 dashed
  int thickness = 1;  // kLine: 1 or 3
  // kArc: counter-clockwise from startDeg to endDeg (0..359, through 0 when endDeg is the
  // smaller), in degrees of the ellipse's own angle; fullArc: the whole outline.
  int startDeg = 0, endDeg = 360;
  bool fullArc = true;
  std::vector<PixelRun> runs;  // kFill
  DrawnText text;              // kText
};

class DrawingRecord {
 public:
  DrawingRecord();

  // The surface's side: a new call, then the pixels it paints.
  DrawOp& Begin(DrawKind kind);
  void Own(size_t pixel) { owner_[pixel] = current_; }
  void OwnRange(size_t first, size_t count);

  // The calls that still show somewhere on the screen, in drawing order.
  const std::vector<DrawOp>& Visible();
  // The index in Visible() of the call that painted a screen pixel last, -1 for none (a
  // pixel painted before recording began). Valid until the next Begin.
  int OwnerOf(int x, int y) const;

 private:
  void DropHidden();

  std::vector<DrawOp> ops_;
  std::vector<uint32_t> owner_;  // per screen pixel: index in ops_ + 1, 0 for none
  uint32_t current_ = 0;
  size_t dropAt_ = 4096;  // ops_.size() at which hidden calls are dropped next
};

}  // namespace chorvox
