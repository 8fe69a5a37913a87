// SPDX-License-Identifier: MIT
#pragma once
// The 640 x 480 sixteen-colour graphics screen: a framebuffer of colour indices with the
// drawing state of a PC graphics library (viewport and clipping, current position, colours,
// line style, fill style, text style and justification). All coordinates passed to drawing
// operations are relative to the current viewport.
#include <array>
#include <cstdint>
#include <string_view>

namespace chorvox {

class DrawingRecord;
enum class DrawKind : uint8_t;
struct DrawOp;

class Surface {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  // A pixel value with this bit set was drawn in a colour above 15: it shows blinking.
  static constexpr uint8_t kBlinkBit = 0x80;

  Surface();

  // Opening resets the drawing state (whole-screen viewport with clipping, position (0,0),
  // colour 15, background 0, solid thin lines, solid fill in 15, font 0 horizontal size 1,
  // justification left/top) and clears the screen; the graphics screen becomes the one shown.
  void Open();
  // Back to the text screen; the framebuffer keeps its pixels.
  void Close();
  bool IsOpen() const { return open_; }

  void ClearDevice();    // whole screen in the background colour, viewport reset, position (0,0)
  void ClearViewport();  // the viewport in the background colour, position (0,0)
  // Refused (nothing changes) when x1 < 0, y1 < 0, x2 > 639, y2 > 479, x2 < x1 or y2 < y1.
  void SetViewport(int x1, int y1, int x2, int y2, bool clip);
  struct Viewport {
    int x1 = 0, y1 = 0, x2 = kWidth - 1, y2 = kHeight - 1;
    bool clip = true;
  };
  Viewport GetViewport() const { return viewport_; }

  void SetColor(int c);
  int GetColor() const { return color_; }
  void SetBackgroundColor(int c);
  int GetBackgroundColor() const { return background_; }
  // style 0 solid, 1 dotted, 2 centre, 3 dashed; pattern unused; thickness 1 or 3.
  void SetLineStyle(int style, int pattern, int thickness);
  // A line style's pixels as 16 bits, repeated along the line's major axis from its first
  // pixel (bit 15) on.
  static uint16_t LineStylePattern(int style);
  // pattern 0 empty (background colour), 1 solid; other patterns fill solid.
  void SetFillStyle(int pattern, int color);
  // Fills the 4-connected region around (x, y) up to pixels of the border colour and, with
  // clipping on, the viewport's edges.
  void FloodFill(int x, int y, int border);

  void Line(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void LineRel(int dx, int dy);
  int GetX() const { return posX_; }
  int GetY() const { return posY_; }
  void Circle(int x, int y, int radius);
  // Elliptical arc counter-clockwise from startDeg to endDeg (degrees from 3 o'clock),
  // wrapping through 0 when endDeg < startDeg.
  void Ellipse(int x, int y, int startDeg, int endDeg, int rx, int ry);

  void PutPixel(int x, int y, int c);
  // The colour index 0..15 of a pixel; 0 outside the screen.
  int GetPixel(int x, int y) const;

  // font 0: 8x8 bitmap (size 1 = 8 pixels); font 1: stroked; font 2: small stroked.
  // direction 0 horizontal, 1 turned 90 degrees counter-clockwise (reading upwards).
  void SetTextStyle(int font, int direction, int size);
  // horizontal 0 left, 1 centre, 2 right; vertical 0 bottom, 1 centre, 2 top.
  void SetTextJustify(int horizontal, int vertical);
  // Code page 437 text at (x, y) in the drawing colour, placed by the justification.
  void OutTextXY(int x, int y, std::string_view cp437);
  int TextWidth(std::string_view cp437) const;
  int TextHeight(std::string_view cp437) const;

  int GetMaxX() const { return kWidth - 1; }
  int GetMaxY() const { return kHeight - 1; }

  // While a record is given, every drawing call is kept in it as well (vector figures); the
  // pixels are the same either way. The record must outlive the recording. A copy of a
  // surface does not record; a surface assigned a copy keeps its own recording, which then
  // describes the new pixels when the copied surface recorded into the same record.
  void StartRecording(DrawingRecord& record) { record_.to = &record; }
  void StopRecording() { record_.to = nullptr; }
  DrawingRecord* Recording() const { return record_.to; }

  // Screen-absolute access to the framebuffer (rendering, tests).
  const std::array<uint8_t, kWidth * kHeight>& Pixels() const { return pixels_; }
  uint8_t RawPixel(int sx, int sy) const { return pixels_[sy * kWidth + sx]; }
  int ScreenPixel(int sx, int sy) const { return pixels_[sy * kWidth + sx] & 0x0F; }

 private:
  // The implementation's private helpers and state live here.
  struct Box {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // screen pixels, inclusive; empty when x2 < x1
    bool Empty() const { return x2 < x1 || y2 < y1; }
  };
  // The one clipping routine: a viewport-relative box cut to the drawable area (the
  // viewport with clipping on, the whole screen otherwise), in screen coordinates.
  Box Clip(long long x1, long long y1, long long x2, long long y2) const;
  void Plot(int x, int y, uint8_t value);  // viewport-relative, clipped
  void ThinLine(int x1, int y1, int x2, int y2);
  void PatternLine(long long x1, long long y1, long long x2, long long y2, uint16_t pattern);
  void StyledLine(int x1, int y1, int x2, int y2);
  void FillBox(const Box& box, uint8_t value);
  void ResetState();
  uint8_t DrawValue() const;
  void DrawBitmapText(int x, int y, std::string_view cp437);
  void DrawStrokedText(int x, int y, std::string_view cp437);
  // The recorded call for the drawing that follows, or nullptr when not recording.
  DrawOp* Record(DrawKind kind, uint8_t value);
  void RecordText(int x, int y, std::string_view cp437);

  std::array<uint8_t, kWidth * kHeight> pixels_{};
  bool open_ = false;
  Viewport viewport_{};
  int posX_ = 0, posY_ = 0;
  int color_ = 15;
  int background_ = 0;
  int lineStyle_ = 0;
  int thickness_ = 1;
  int fillPattern_ = 1;
  int fillColor_ = 15;
  int font_ = 0;
  int direction_ = 0;
  int charSize_ = 1;
  int justifyH_ = 0;
  int justifyV_ = 2;
  Box area_{0, 0, kWidth - 1, kHeight - 1};  // the drawable area, screen coordinates
  // Not copied with the pixels: see StartRecording.
  struct RecordLink {
    DrawingRecord* to = nullptr;
    RecordLink() = default;
    RecordLink(const RecordLink&) {}
    RecordLink& operator=(const RecordLink&) { return *this; }
    DrawingRecord* operator->() const { return to; }
    explicit operator bool() const { return to != nullptr; }
  } record_;
};

}  // namespace chorvox
