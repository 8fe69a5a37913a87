// SPDX-License-Identifier: MIT
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/drawing_record.h"
#include "platform/fonts.h"

namespace chorvox {
namespace {

// Line styles as 16-pixel patterns, the first pixel of a line in bit 15.
constexpr uint16_t kLinePatterns[] = {
    0xFFFF,  // solid
    0xCCCC,  // dotted: two on, two off
    0xFC78,  // centre: long dash, gap, short dash, gap
    0xF8F8,  // dashed: five on, three off
};

// Marks pixels a flood fill has reached; never left set afterwards.
constexpr uint8_t kFillMark = 0x40;

// Circles and arcs are traced point by point; beyond this radius nothing of them can be
// shown sensibly, and tracing would take seconds.
constexpr long long kMaxRadius = 1 << 20;

uint8_t ColourValue(int c) {
  uint8_t v = static_cast<uint8_t>(c & 0x0F);
  if (c > 15) v |= Surface::kBlinkBit;
  return v;
}

long long Clamp64(long long v, long long lo, long long hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

Surface::Surface() {
  ResetState();
}

void Surface::ResetState() {
  viewport_ = Viewport{};
  area_ = Box{0, 0, kWidth - 1, kHeight - 1};
  posX_ = posY_ = 0;
  color_ = 15;
  background_ = 0;
  lineStyle_ = 0;
  thickness_ = 1;
  fillPattern_ = 1;
  fillColor_ = 15;
  font_ = 0;
  direction_ = 0;
  charSize_ = 1;
  justifyH_ = 0;
  justifyV_ = 2;
}

void Surface::Open() {
  ResetState();
  if (DrawOp* op = Record(DrawKind::kClear, 0)) {
    op->x2 = kWidth - 1, op->y2 = kHeight - 1;
    record_->OwnRange(0, pixels_.size());
  }
  pixels_.fill(0);
  open_ = true;
}

DrawOp* Surface::Record(DrawKind kind, uint8_t value) {
  if (!record_) return nullptr;
  DrawOp& op = record_->Begin(kind);
  op.value = value;
  op.clip = PixelBox{area_.x1, area_.y1, area_.x2, area_.y2};
  return &op;
}

void Surface::Close() {
  open_ = false;
}

// ---- clipping -------------------------------------------------------------------------

Surface::Box Surface::Clip(long long x1, long long y1, long long x2, long long y2) const {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  Box b;
  b.x1 = static_cast<int>(Clamp64(viewport_.x1 + x1, area_.x1, area_.x2 + 1LL));
  b.x2 = static_cast<int>(Clamp64(viewport_.x1 + x2, area_.x1 - 1LL, area_.x2));
  b.y1 = static_cast<int>(Clamp64(viewport_.y1 + y1, area_.y1, area_.y2 + 1LL));
  b.y2 = static_cast<int>(Clamp64(viewport_.y1 + y2, area_.y1 - 1LL, area_.y2));
  return b;
}

void Surface::Plot(int x, int y, uint8_t value) {
  const long long sx = viewport_.x1 + static_cast<long long>(x);
  const long long sy = viewport_.y1 + static_cast<long long>(y);
  if (sx < area_.x1 || sx > area_.x2 || sy < area_.y1 || sy > area_.y2) return;
  pixels_[sy * kWidth + sx] = value;
  if (record_) record_->Own(static_cast<size_t>(sy * kWidth + sx));
}

void Surface::FillBox(const Box& box, uint8_t value) {
  for (int y = box.y1; y <= box.y2; ++y) {
    std::fill(pixels_.begin() + y * kWidth + box.x1, pixels_.begin() + y * kWidth + box.x2 + 1,
              value);
    if (record_) record_->OwnRange(static_cast<size_t>(y * kWidth + box.x1), box.x2 - box.x1 + 1);
  }
}

// ---- state ----------------------------------------------------------------------------

void Surface::ClearDevice() {
  viewport_ = Viewport{};
  area_ = Box{0, 0, kWidth - 1, kHeight - 1};
  if (DrawOp* op = Record(DrawKind::kClear, ColourValue(background_))) {
    op->x2 = kWidth - 1, op->y2 = kHeight - 1;
    record_->OwnRange(0, pixels_.size());
  }
  pixels_.fill(ColourValue(background_));
  posX_ = posY_ = 0;
}

void Surface::ClearViewport() {
  const Box vp{viewport_.x1, viewport_.y1, viewport_.x2, viewport_.y2};
  if (DrawOp* op = Record(DrawKind::kClear, ColourValue(background_))) {
    op->x1 = vp.x1, op->y1 = vp.y1, op->x2 = vp.x2, op->y2 = vp.y2;
    op->clip = PixelBox{vp.x1, vp.y1, vp.x2, vp.y2};
  }
  FillBox(vp, ColourValue(background_));
  posX_ = posY_ = 0;
}

void Surface::SetViewport(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 < 0 || y1 < 0 || x2 > kWidth - 1 || y2 > kHeight - 1 || x2 < x1 || y2 < y1) return;
  viewport_ = Viewport{x1, y1, x2, y2, clip};
  area_ = clip ? Box{x1, y1, x2, y2} : Box{0, 0, kWidth - 1, kHeight - 1};
  posX_ = posY_ = 0;
}

void Surface::SetColor(int c) {
  color_ = c;
}
void Surface::SetBackgroundColor(int c) {
  background_ = c;
}
uint8_t Surface::DrawValue() const {
  return ColourValue(color_);
}

void Surface::SetLineStyle(int style, int /*pattern*/, int thickness) {
  if (style >= 0 && style <= 3) lineStyle_ = style;
  thickness_ = thickness == 3 ? 3 : 1;
}

uint16_t Surface::LineStylePattern(int style) {
  return kLinePatterns[std::clamp(style, 0, 3)];
}

void Surface::SetFillStyle(int pattern, int color) {
  fillPattern_ = pattern;
  fillColor_ = color;
}

// ---- lines ----------------------------------------------------------------------------

// Bresenham's line as a closed form: step i from (x1, y1) along the major axis lies at the
// minor offset round(i * minor / major), halves rounded away from (x1, y1) -- the pixels of
// the step-by-step integer algorithm, end points exact. Only the steps inside the clipped
// box of the line are visited.
void Surface::PatternLine(long long x1, long long y1, long long x2, long long y2,
                          uint16_t pattern) {
  const Box box = Clip(x1, y1, x2, y2);
  if (box.Empty()) return;
  const bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  const long long m1 = xMajor ? x1 : y1, n1 = xMajor ? y1 : x1;
  const long long m2 = xMajor ? x2 : y2, n2 = xMajor ? y2 : x2;
  const long long major = std::llabs(m2 - m1), minor = std::llabs(n2 - n1);
  const int ms = m2 < m1 ? -1 : 1, ns = n2 < n1 ? -1 : 1;
  // The box in viewport coordinates, along the major and the minor axis.
  const long long mLo = (xMajor ? box.x1 - viewport_.x1 : box.y1 - viewport_.y1);
  const long long mHi = (xMajor ? box.x2 - viewport_.x1 : box.y2 - viewport_.y1);
  const long long nLo = (xMajor ? box.y1 - viewport_.y1 : box.x1 - viewport_.x1);
  const long long nHi = (xMajor ? box.y2 - viewport_.y1 : box.x2 - viewport_.x1);
  const long long iFirst = ms > 0 ? mLo - m1 : m1 - mHi, iLast = ms > 0 ? mHi - m1 : m1 - mLo;
  const uint8_t value = DrawValue();
  for (long long i = iFirst; i <= iLast; ++i) {
    if (!(pattern & (0x8000 >> (i & 15)))) continue;
    const long long off =
        major == 0 ? 0 : static_cast<long long>((__int128{2} * i * minor + major) / (2 * major));
    const long long m = m1 + ms * i, n = n1 + ns * off;
    if (n < nLo || n > nHi) continue;
    const long long px = xMajor ? m : n, py = xMajor ? n : m;
    const long long at = (viewport_.y1 + py) * kWidth + viewport_.x1 + px;
    pixels_[at] = value;
    if (record_) record_->Own(static_cast<size_t>(at));
  }
}

void Surface::ThinLine(int x1, int y1, int x2, int y2) {
  PatternLine(x1, y1, x2, y2, 0xFFFF);
}

// Thick lines are three parallel lines, side by side across the major axis.
void Surface::StyledLine(int x1, int y1, int x2, int y2) {
  if (DrawOp* op = Record(DrawKind::kLine, DrawValue())) {
    op->x1 = viewport_.x1 + static_cast<long long>(x1);
    op->y1 = viewport_.y1 + static_cast<long long>(y1);
    op->x2 = viewport_.x1 + static_cast<long long>(x2);
    op->y2 = viewport_.y1 + static_cast<long long>(y2);
    op->lineStyle = lineStyle_;
    op->thickness = thickness_;
  }
  const uint16_t pattern = kLinePatterns[lineStyle_];
  if (thickness_ != 3) {
    PatternLine(x1, y1, x2, y2, pattern);
    return;
  }
  const bool xMajor =
      std::llabs(static_cast<long long>(x2) - x1) >= std::llabs(static_cast<long long>(y2) - y1);
  for (int k = -1; k <= 1; ++k) {
    const long long ox = xMajor ? 0 : k, oy = xMajor ? k : 0;
    PatternLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, pattern);
  }
}

void Surface::Line(int x1, int y1, int x2, int y2) {
  StyledLine(x1, y1, x2, y2);
}

void Surface::Rectangle(int x1, int y1, int x2, int y2) {
  StyledLine(x1, y1, x2, y1);
  StyledLine(x2, y1, x2, y2);
  StyledLine(x2, y2, x1, y2);
  StyledLine(x1, y2, x1, y1);
}

void Surface::MoveTo(int x, int y) {
  posX_ = x;
  posY_ = y;
}

void Surface::LineTo(int x, int y) {
  StyledLine(posX_, posY_, x, y);
  MoveTo(x, y);
}

void Surface::LineRel(int dx, int dy) {
  LineTo(posX_ + dx, posY_ + dy);
}

// ---- circles and arcs -----------------------------------------------------------------

void Surface::Circle(int x, int y, int radius) {
  if (radius < 0 || radius > kMaxRadius) return;
  const long long r = radius;
  if (Clip(x - r, y - r, x + r, y + r).Empty()) return;
  const uint8_t v = DrawValue();
  if (DrawOp* op = Record(DrawKind::kArc, v)) {
    op->x1 = viewport_.x1 + static_cast<long long>(x);
    op->y1 = viewport_.y1 + static_cast<long long>(y);
    op->x2 = op->y2 = r;
  }
  // Midpoint circle: one octant, mirrored eight ways.
  long long px = 0, py = r, d = 1 - r;
  while (px <= py) {
    const int a = static_cast<int>(px), b = static_cast<int>(py);
    Plot(x + a, y + b, v), Plot(x - a, y + b, v), Plot(x + a, y - b, v), Plot(x - a, y - b, v);
    Plot(x + b, y + a, v), Plot(x - b, y + a, v), Plot(x + b, y - a, v), Plot(x - b, y - a, v);
    if (d < 0) {
      d += 2 * px + 3;
    } else {
      d += 2 * (px - py) + 5;
      --py;
    }
    ++px;
  }
}

namespace {

// The part of an ellipse an arc covers, by the angle of a point on the ellipse (cos t =
// dx / rx, sin t = dy / ry, dy upwards) counted counter-clockwise from 3 o'clock.
struct ArcRange {
  bool full = true;
  int start = 0, end = 360;
  double ax = 1, ay = 1;

  ArcRange(int startDeg, int endDeg, int rx, int ry) {
    start = ((startDeg % 360) + 360) % 360;
    end = ((endDeg % 360) + 360) % 360;
    full = static_cast<long long>(endDeg) - startDeg >= 360 || (start == end && startDeg != endDeg);
    ax = rx > 0 ? rx : 1, ay = ry > 0 ? ry : 1;
  }
  bool Contains(long long dx, long long dy) const {
    if (full) return true;
    double a = std::atan2(dy / ay, dx / ax) * (180.0 / M_PI);
    if (a < 0) a += 360.0;
    constexpr double eps = 1e-9;
    if (start <= end) return a >= start - eps && a <= end + eps;
    return a >= start - eps || a <= end + eps;  // through 0
  }
};

// Midpoint ellipse: every point (px, py) of the quadrant with px, py >= 0, from the top
// (0, ry) to the right end (rx, 0); region 1 while the slope is above -1, then region 2.
template <class Visit>
void TraceQuadrant(long long rx, long long ry, Visit&& visit) {
  if (ry == 0) {
    for (long long px = 0; px <= rx; ++px) visit(px, 0LL);
    return;
  }
  const double a2 = double(rx) * rx, b2 = double(ry) * ry;
  long long px = 0, py = ry;
  double ddx = 0, ddy = 2 * a2 * py;
  for (double d1 = b2 - a2 * ry + 0.25 * a2; ddx < ddy;) {
    visit(px, py);
    ++px;
    ddx += 2 * b2;
    if (d1 < 0) {
      d1 += ddx + b2;
    } else {
      --py;
      ddy -= 2 * a2;
      d1 += ddx - ddy + b2;
    }
  }
  for (double d2 = b2 * (px + 0.5) * (px + 0.5) + a2 * (py - 1.0) * (py - 1.0) - a2 * b2;
       py >= 0;) {
    visit(px, py);
    --py;
    ddy -= 2 * a2;
    if (d2 > 0) {
      d2 += a2 - ddy;
    } else {
      ++px;
      ddx += 2 * b2;
      d2 += ddx - ddy + a2;
    }
  }
}

}  // namespace

void Surface::Ellipse(int x, int y, int startDeg, int endDeg, int rx, int ry) {
  if (rx < 0 || ry < 0 || rx > kMaxRadius || ry > kMaxRadius) return;
  if (Clip(x - static_cast<long long>(rx), y - static_cast<long long>(ry),
           x + static_cast<long long>(rx), y + static_cast<long long>(ry))
          .Empty()) {
    return;
  }
  const ArcRange arc(startDeg, endDeg, rx, ry);
  const uint8_t v = DrawValue();
  if (DrawOp* op = Record(DrawKind::kArc, v)) {
    op->x1 = viewport_.x1 + static_cast<long long>(x);
    op->y1 = viewport_.y1 + static_cast<long long>(y);
    op->x2 = rx, op->y2 = ry;
    op->startDeg = arc.start, op->endDeg = arc.end, op->fullArc = arc.full;
  }
  auto point = [&](long long dx, long long dy) {
    if (arc.Contains(dx, dy)) Plot(static_cast<int>(x + dx), static_cast<int>(y - dy), v);
  };
  TraceQuadrant(rx, ry, [&](long long px, long long py) {
    point(px, py), point(-px, py), point(px, -py), point(-px, -py);
  });
}

// ---- fill -----------------------------------------------------------------------------

// Scanline fill with an explicit stack. Reached pixels carry kFillMark until the end, so
// the fill spreads over every pixel that is not the border colour, whatever its colour,
// and never visits a pixel twice.
void Surface::FloodFill(int x, int y, int border) {
  const Box seed = Clip(x, y, x, y);
  if (seed.Empty()) return;
  const uint8_t borderColour = static_cast<uint8_t>(border & 0x0F);
  uint8_t* px = pixels_.data();
  auto open = [&](int sx, int sy) {
    const uint8_t p = px[sy * kWidth + sx];
    return (p & 0x0F) != borderColour && !(p & kFillMark);
  };
  if (!open(seed.x1, seed.y1)) return;
  const uint8_t value =
      static_cast<uint8_t>(ColourValue(fillPattern_ == 0 ? background_ : fillColor_) | kFillMark);
  DrawOp* op = Record(DrawKind::kFill, static_cast<uint8_t>(value & ~kFillMark));
  Box touched{seed.x1, seed.y1, seed.x1, seed.y1};
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack{{seed.x1, seed.y1}};
  // Seeds the start of every open run of row ny between l and r.
  auto seedRuns = [&](int l, int r, int ny) {
    if (ny < area_.y1 || ny > area_.y2) return;
    bool inRun = false;
    for (int cx = l; cx <= r; ++cx) {
      const bool o = open(cx, ny);
      if (o && !inRun) stack.push_back({cx, ny});
      inRun = o;
    }
  };
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    if (!open(s.x, s.y)) continue;
    int l = s.x, r = s.x;
    while (l > area_.x1 && open(l - 1, s.y)) --l;
    while (r < area_.x2 && open(r + 1, s.y)) ++r;
    std::fill(px + s.y * kWidth + l, px + s.y * kWidth + r + 1, value);
    if (op) {
      op->runs.push_back({s.y, l, r});
      record_->OwnRange(static_cast<size_t>(s.y * kWidth + l), static_cast<size_t>(r - l + 1));
    }
    touched = Box{std::min(touched.x1, l), std::min(touched.y1, s.y), std::max(touched.x2, r),
                  std::max(touched.y2, s.y)};
    seedRuns(l, r, s.y - 1);
    seedRuns(l, r, s.y + 1);
  }
  for (int sy = touched.y1; sy <= touched.y2; ++sy) {
    for (int sx = touched.x1; sx <= touched.x2; ++sx) px[sy * kWidth + sx] &= ~kFillMark;
  }
}

// ---- pixels ---------------------------------------------------------------------------

void Surface::PutPixel(int x, int y, int c) {
  if (record_) {
    const Box at = Clip(x, y, x, y);
    if (at.Empty()) return;
    DrawOp* op = Record(DrawKind::kPixel, ColourValue(c));
    op->x1 = at.x1, op->y1 = at.y1;
  }
  Plot(x, y, ColourValue(c));
}

int Surface::GetPixel(int x, int y) const {
  const long long sx = viewport_.x1 + static_cast<long long>(x);
  const long long sy = viewport_.y1 + static_cast<long long>(y);
  if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) return 0;
  return pixels_[sy * kWidth + sx] & 0x0F;
}

// ---- text -----------------------------------------------------------------------------

void Surface::SetTextStyle(int font, int direction, int size) {
  font_ = (font == 1 || font == 2) ? font : 0;
  direction_ = direction == 1 ? 1 : 0;
  charSize_ = std::clamp(size, 1, 40);
}

void Surface::SetTextJustify(int horizontal, int vertical) {
  justifyH_ = std::clamp(horizontal, 0, 2);
  justifyV_ = std::clamp(vertical, 0, 2);
}

int Surface::TextWidth(std::string_view cp437) const {
  return MeasureText(font_, charSize_, cp437).width;
}

int Surface::TextHeight(std::string_view cp437) const {
  return MeasureText(font_, charSize_, cp437).height;
}

namespace {

// Where the text's own coordinates (x along the reading direction, y down across it, the
// box's top-left at (0,0)) land in the viewport, given the justification at (x, y).
struct TextPlacement {
  int x = 0, y = 0, ox = 0, oy = 0;
  bool up = false;
  void Map(int lx, int ly, int& vx, int& vy) const {
    lx += ox, ly += oy;
    if (up) {
      vx = x + ly, vy = y - lx;
    } else {
      vx = x + lx, vy = y + ly;
    }
  }
};

TextPlacement Place(int x, int y, int width, int height, int h, int v, int direction) {
  TextPlacement p;
  p.x = x, p.y = y, p.up = direction == 1;
  // Centred text covers the same pixels either way: from centre - width / 2 in screen
  // terms, which for upward text is the end of the text.
  const int centre = p.up ? -((width - 1) / 2) : -(width / 2);
  p.ox = h == 0 ? 0 : h == 1 ? centre : -(width - 1);
  p.oy = v == 2 ? 0 : v == 1 ? -(height / 2) : -(height - 1);
  return p;
}

}  // namespace

void Surface::DrawBitmapText(int x, int y, std::string_view text) {
  const int n = charSize_;
  const TextMetrics m = MeasureText(0, n, text);
  const TextPlacement place = Place(x, y, m.width, m.height, justifyH_, justifyV_, direction_);
  const uint8_t v = DrawValue();
  for (size_t k = 0; k < text.size(); ++k) {
    const uint8_t* glyph = kGlyphs8x8[static_cast<uint8_t>(text[k])];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[row] & (0x80 >> col))) continue;
        for (int j = 0; j < n; ++j) {
          for (int i = 0; i < n; ++i) {
            int vx, vy;
            place.Map(static_cast<int>(k) * 8 * n + col * n + i, row * n + j, vx, vy);
            Plot(vx, vy, v);
          }
        }
      }
    }
  }
}

void Surface::DrawStrokedText(int x, int y, std::string_view text) {
  const StrokeFace face = StrokeFaceFor(font_, charSize_);
  const StrokeFont& font = *face.font;
  const double scale = face.scale;
  const TextMetrics m = MeasureText(font_, charSize_, text);
  const TextPlacement place = Place(x, y, m.width, m.height, justifyH_, justifyV_, direction_);
  int pen = 0;
  for (char c : text) {
    const StrokeGlyph& g = font.glyphs[static_cast<uint8_t>(c)];
    bool down = false;
    int lastX = 0, lastY = 0;
    for (int k = 0; k < g.count; ++k) {
      const StrokeVertex& sv = font.vertices[g.first + k];
      if (sv.x == kPenUp) {
        down = false;
        continue;
      }
      const int lx = static_cast<int>(std::lround(pen + (sv.x - g.left) * scale));
      const int ly = static_cast<int>(std::lround((sv.y - kStrokeCapTop) * scale));
      int vx, vy;
      place.Map(lx, ly, vx, vy);
      if (down) ThinLine(lastX, lastY, vx, vy);
      lastX = vx, lastY = vy, down = true;
    }
    pen += StrokeAdvance(g, scale);
  }
}

// The text's box where the pixels put it, for the vector figure.
void Surface::RecordText(int x, int y, std::string_view cp437) {
  DrawOp* op = Record(DrawKind::kText, DrawValue());
  const TextMetrics m = MeasureText(font_, charSize_, cp437);
  const TextPlacement place = Place(x, y, m.width, m.height, justifyH_, justifyV_, direction_);
  DrawnText& t = op->text;
  t.cp437.assign(cp437);
  t.font = font_, t.size = charSize_, t.upwards = place.up;
  t.width = m.width, t.height = m.height;
  // Local pixel (lx, ly) lands on (x + ox + lx, y + oy + ly), or upwards on
  // (x + oy + ly, y - ox - lx): the edge point (u, v) on (x + oy + v, y - ox + 1 - u).
  t.originX = viewport_.x1 + (place.up ? x + place.oy : x + place.ox);
  t.originY = viewport_.y1 + (place.up ? y - place.ox + 1 : y + place.oy);
}

void Surface::OutTextXY(int x, int y, std::string_view cp437) {
  if (record_) RecordText(x, y, cp437);
  if (font_ == 0) {
    DrawBitmapText(x, y, cp437);
  } else {
    DrawStrokedText(x, y, cp437);
  }
}

}  // namespace chorvox
