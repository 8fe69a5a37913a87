#include "platform/surface.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
Surface::Surface() {}
void Surface::Open() { open_ = true; }
void Surface::Close() { open_ = false; }
void Surface::ClearDevice() {}
void Surface::ClearViewport() {}
void Surface::SetViewport(int, int, int, int, bool) {}
void Surface::SetColor(int c) { color_ = c; }
void Surface::SetBackgroundColor(int c) { background_ = c; }
void Surface::SetLineStyle(int, int, int) {}
void Surface::SetFillStyle(int, int) {}
void Surface::FloodFill(int, int, int) {}
void Surface::Line(int, int, int, int) {}
void Surface::Rectangle(int, int, int, int) {}
void Surface::MoveTo(int, int) {}
void Surface::LineTo(int, int) {}
void Surface::LineRel(int, int) {}
void Surface::Circle(int, int, int) {}
void Surface::Ellipse(int, int, int, int, int, int) {}
void Surface::PutPixel(int, int, int) {}
int Surface::GetPixel(int, int) const { return 0; }
void Surface::SetTextStyle(int, int, int) {}
void Surface::SetTextJustify(int, int) {}
void Surface::OutTextXY(int, int, std::string_view) {}
int Surface::TextWidth(std::string_view) const { return 0; }
int Surface::TextHeight(std::string_view) const { return 0; }
void Surface::Plot(int, int, uint8_t) {}
void Surface::ThinLine(int, int, int, int) {}
}  // namespace chorvox
