// SPDX-License-Identifier: MIT
#pragma once
// The free fonts the vector figures set their text in: DejaVu Sans for the stroked fonts and
// DejaVu Sans Mono Bold for the 8 x 8 font (its strokes are two pixels wide), read from their
// files (Debian's fonts-dejavu-core).
#include <cairo.h>

#include <string>
#include <string_view>

namespace chorvox {

struct FontFiles {
  std::string sans, mono;  // DejaVu Sans, DejaVu Sans Mono Bold
  auto operator<=>(const FontFiles&) const = default;
};
// The two font files below $CHORVOX_FONT_DIR, else below /usr/share/fonts; throws
// IoError(ENOENT) naming the file that is missing.
FontFiles FindFigureFonts();
FontFiles FindFigureFonts(const std::string& directory);

// The two faces. Loaded once per process and kept: cairo may hold on to a face after its
// last figure.
class FigureFonts {
 public:
  // Throws IoError when a file is not a font.
  static const FigureFonts& Load(const FontFiles& files);

  cairo_font_face_t* Face(bool mono) const { return mono ? mono_.face : sans_.face; }
  static const char* Family(bool mono) { return mono ? "DejaVu Sans Mono" : "DejaVu Sans"; }
  static bool Bold(bool mono) { return mono; }
  // The height of a capital letter, and the advance of a code page 437 text, at size 1.
  double CapHeight(bool mono) const { return (mono ? mono_ : sans_).capHeight; }
  double Advance(bool mono, std::string_view cp437) const;

 private:
  struct Loaded {
    void* ftFace = nullptr;  // FT_Face
    cairo_font_face_t* face = nullptr;
    double capHeight = 0;
  };
  explicit FigureFonts(const FontFiles& files);
  static Loaded LoadFace(void* library, const std::string& path);

  Loaded sans_, mono_;
};

}  // namespace chorvox
