// SPDX-License-Identifier: MIT
#pragma once
// The 80 x 25 colour text screen: one page of character/attribute cells, one active window,
// a cursor and the current text attribute, as a PC text console has them. The 4096-byte page
// (2000 cells of character + attribute, then 96 spare bytes) is the storage itself.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace chorvox {

struct TextWindow {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // 1-based screen columns and rows, inclusive
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
};

class TextPage {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kPageBytes = 4096;

  TextPage();

  // 80x25 colour text: whole-screen window, attribute light grey on black, page cleared,
  // cursor home.
  void SetTextMode(int mode);
  // Corners in 1-based screen coordinates; invalid rectangles are ignored. Cursor to (1,1).
  void SetWindow(int x1, int y1, int x2, int y2);
  TextWindow GetWindow() const { return window_; }
  // The window filled with blanks in the current attribute; cursor to (1,1).
  void ClearScreen();
  // 1-based, relative to the window; positions outside the window are ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cursorX_; }
  int WhereY() const { return cursorY_; }
  // Foreground 0..15; 16 and above (or 128 added) sets the blink bit as well.
  void SetTextColor(int c);
  // Only the low three bits count.
  void SetTextBackground(int c);
  uint8_t TextAttribute() const { return attribute_; }
  void SetTextAttribute(uint8_t a) { attribute_ = a; }

  // Writing at the cursor in the current attribute. Past the window's right edge the text
  // continues on the next row; past its last row the window scrolls up one row.
  void WriteChar(uint8_t c);
  void Write(std::string_view cp437);
  // Right-aligned in `width` columns (blanks on the left); a value that needs more columns
  // is written whole.
  void Write(std::string_view cp437, int width);
  void WriteInt(long long value, int width = 0);
  // Fixed point with `decimals` decimals, right-aligned in `width` columns.
  void WriteReal(double value, int width, int decimals);
  // Carriage return and line feed: column 1 of the next row, scrolling at the bottom.
  void WriteLine();

  void ReadScreenBuffer(uint8_t* out) const;  // kPageBytes bytes
  void WriteScreenBuffer(const uint8_t* in);  // kPageBytes bytes

  // Direct cell access in 1-based screen coordinates (for rendering and tests).
  uint8_t CharAt(int column, int row) const { return page_[Offset(column, row)]; }
  uint8_t AttrAt(int column, int row) const { return page_[Offset(column, row) + 1]; }
  const std::array<uint8_t, kPageBytes>& Page() const { return page_; }

 private:
  static int Offset(int column, int row) { return ((row - 1) * kColumns + (column - 1)) * 2; }
  void NewLine();
  void ScrollUp();

  std::array<uint8_t, kPageBytes> page_{};
  TextWindow window_{};
  int cursorX_ = 1;  // relative to the window
  int cursorY_ = 1;
  uint8_t attribute_ = 0x07;
};

// Formats shared by everything that writes numbers as text.
// Right-aligned in `width` columns; never cut.
std::string PadLeft(std::string_view text, int width);
// Fixed point with `decimals` decimals, right-aligned in `width` columns, like a
// formatted real on a PC console ("0.5000", "-1.2500").
std::string FormatReal(double value, int width, int decimals);
std::string FormatInt(long long value, int width = 0);

}  // namespace chorvox
