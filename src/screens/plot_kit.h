// SPDX-License-Identifier: MIT
#pragma once
// What every graphics screen draws with: rectangles and plot boxes, pixel rounding and
// scaling, the named colours and styles, the oscillators' colours, the status line, labels and
// the key strips.
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "model/oscillator.h"
#include "platform/platform.h"

namespace chorvox {

// The 16 colours of the graphics screen.
namespace colour {
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
// Added to a colour: the text blinks.
inline constexpr int kBlink = 128;
}  // namespace colour

// Oscillator A (1) is drawn in yellow and B (2) in light cyan, on every screen.
inline int OscillatorColour(int oscillator) {
  return oscillator == 1 ? colour::kYellow : colour::kLightCyan;
}
// The oscillator's place in a pair: A (1) is 1, any other number is B (2).
inline int OscillatorIndex(int oscillator) {
  return oscillator == 1 ? 1 : 2;
}

// The phase Φ in code page 437, as the axes are labelled.
inline constexpr const char* kPhi = "\xE8";

// Line styles and thicknesses, fill patterns, fonts and justifications of the surface.
namespace line {
inline constexpr int kSolid = 0, kDotted = 1, kCentre = 2, kDashed = 3;
inline constexpr int kThin = 1, kThick = 3;
}  // namespace line
namespace fill {
inline constexpr int kEmpty = 0, kSolid = 1;
}  // namespace fill
namespace font {
inline constexpr int kBitmap = 0, kStroked = 1, kSmall = 2;
inline constexpr int kHorizontal = 0, kUpwards = 1;
}  // namespace font
namespace justify {
inline constexpr int kLeft = 0, kCentre = 1, kRight = 2;
inline constexpr int kBottom = 0, kTop = 2;
}  // namespace justify

// A rectangle of screen pixels (x1, y1)-(x2, y2), handed to plots that draw into part of the
// screen.
struct ScreenRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  constexpr int Width() const { return x2 - x1; }
  constexpr int Height() const { return y2 - y1; }
};

// A plot's frame in the viewport of its panel.
struct PlotBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
};

// A real pixel offset taken to the nearest integer (halves away from zero). Values that are
// not finite give 0 and huge ones are held to +-1e6, so no drawing ever converts NaN or
// infinity to an integer; the viewport clips whatever lands off the panel.
inline int PixelRound(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 1e6) v = 1e6;
  if (v < -1e6) v = -1e6;
  return static_cast<int>(Nearest(v));
}
// Pixels per unit: `extent` / `units`, 0 when there are no units to spread over.
inline double PixelScale(double extent, double units) {
  return units > 0 ? extent / units : 0.0;
}

// A number as a plot writes it: `decimals` decimals, no padding.
inline std::string PlotNumber(double value, int decimals) {
  return FormatReal(value, 0, decimals);
}

// A tick step for an axis: 1, 2, 2.5 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough);
// Decimals that show every multiple of the step exactly.
int StepDecimals(double step);

// The frame of a plot in a place w x h pixels: left w/6, top topSixths h/6, right 5w/6 and
// bottom 5h/6, each taken to the nearest pixel.
PlotBox SixthsBox(int w, int h, int topSixths = 1);
inline PlotBox SixthsBox(ScreenRect place, int topSixths = 1) {
  return SixthsBox(place.Width(), place.Height(), topSixths);
}

// Makes the rectangle the viewport, clipping on.
inline void UseRect(Surface& g, const ScreenRect& r) {
  g.SetViewport(r.x1, r.y1, r.x2, r.y2, true);
}
inline void UseRect(Platform& p, const ScreenRect& r) {
  UseRect(p.gfx, r);
}

// Opens the graphics screen (640 x 480, 16 colours) and sets background 0.
void OpenGraphics(Platform& p);
// Back to the text screen.
void CloseGraphics(Platform& p);
// Centred text in the small stroked font: SetTextStyle(2, direction, size),
// SetTextJustify(1, 1), OutTextXY(x, y, text).
void DrawLabel(Platform& p, std::string_view cp437, int x, int y, int direction, int size);
// The message strip at the bottom of the screen (0, 460)-(639, 479); leaves the viewport on it.
void StatusLine(Platform& p, std::string_view cp437, int colour);

// A row of legend entries in the small font, left to right: each entry's mark drawn by the
// caller at X(), then its text in white.
class LegendRow {
 public:
  LegendRow(Surface& g, int x, int y) : g_(g), x_(x), y_(y) {}
  int X() const { return x_; }
  int Y() const { return y_; }
  void Skip(int pixels) { x_ += pixels; }
  void Text(std::string_view cp437);

 private:
  Surface& g_;
  int x_, y_;
};

// One key of a strip: its name at keyX, its meaning at textX on one line, or on two when
// `lower` is given.
struct LegendKey {
  std::string_view key;
  int keyX = 0;
  std::string_view upper;
  std::string_view lower;
  int textX = 0;
};
// The key strip at the top of a graphics screen: a red line along row 20 with the band above
// it light grey, then every key's name in red in the stroked font, then every meaning in
// black in the 8 x 8 font, both left-aligned and vertically centred.
void DrawKeyStrip(Platform& p, std::span<const LegendKey> keys);

}  // namespace chorvox
