#pragma once
// The program's own operations on the graphics surface.
#include <string_view>

#include "platform/platform.h"

namespace chorvox {

// Where the surface may find files it needs; it needs none.
inline constexpr const char* GraphicsDriverDirectory = "";

// Opens the graphics screen (640 x 480, 16 colours) and sets background 0.
void OpenGraphics(Platform& p);
// Back to the text screen.
void CloseGraphics(Platform& p);
// Centred text in the small stroked font: SetTextStyle(2, direction, size),
// SetTextJustify(1, 1), OutTextXY(x, y, text).
void DrawLabel(Platform& p, std::string_view cp437, int x, int y, int direction, int size);
// The message strip at the bottom of the screen (0, 460)-(639, 479); leaves the viewport on it.
void StatusLine(Platform& p, std::string_view cp437, int colour);

// The key strips at the top of the graphics screens: a red line along row 20 with the band
// above it light grey; key names in red in the stroked font, their meanings in black in the
// 8 x 8 font, both left-aligned and vertically centred.
void KeyStripBackground(Platform& p);
void KeyNameStyle(Platform& p);
void KeyMeaningStyle(Platform& p);

}  // namespace chorvox
