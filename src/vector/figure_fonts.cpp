// SPDX-License-Identifier: MIT
#include "vector/figure_fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "platform/cp437.h"
#include "platform/errors.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;

// Where Debian puts the fonts; any other place below the directory is searched.
constexpr const char* kDejaVuDir = "truetype/dejavu";

// Tries the usual place first, then walks the tree and takes the first regular file with exactly
// this name. An error that stops the walk counts as a finished search, so both end in the IoError
// below, which names the usual path.
std::string FindFont(const std::string& directory, const char* name) {
  const fs::path usual = fs::path(directory) / kDejaVuDir / name;
  std::error_code ec;
  if (fs::is_regular_file(usual, ec)) return usual.string();
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == name && it->is_regular_file(ec)) return it->path().string();
  }
  throw IoError(usual.string(), ENOENT,
                "No such file or directory; SVG and PDF figures need the DejaVu fonts "
                "(Debian package fonts-dejavu-core)");
}

}  // namespace

FontFiles FindFigureFonts(const std::string& directory) {
  return {FindFont(directory, "DejaVuSans.ttf"), FindFont(directory, "DejaVuSansMono-Bold.ttf")};
}

FontFiles FindFigureFonts() {
  const char* dir = std::getenv("CHORVOX_FONT_DIR");
  // A variable that is set but empty counts as unset.
  return FindFigureFonts(dir && *dir ? dir : "/usr/share/fonts");
}

const FigureFonts& FigureFonts::Load(const FontFiles& files) {
  // Never destroyed: the faces stay reachable for as long as cairo may use them.
  static auto* loaded = new std::map<FontFiles, std::unique_ptr<FigureFonts>>;
  // A new pair of paths gets an empty slot first. If the constructor throws, the slot stays empty
  // and the next call with these paths tries again.
  std::unique_ptr<FigureFonts>& fonts = (*loaded)[files];
  if (!fonts) fonts.reset(new FigureFonts(files));
  return *fonts;
}

FigureFonts::FigureFonts(const FontFiles& files) {
  static FT_Library library = nullptr;
  if (!library && FT_Init_FreeType(&library) != 0) throw IoError(files.sans, ENOMEM);
  sans_ = LoadFace(library, files.sans);
  mono_ = LoadFace(library, files.mono);
}

FigureFonts::Loaded FigureFonts::LoadFace(void* library, const std::string& path) {
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library), path.c_str(), 0, &face) != 0) {
    throw IoError(path, EINVAL, "not a font file that can be read");
  }
  Loaded l;
  l.ftFace = face;
  // cairo does not take over the FT_Face, so that face must stay open for as long as this one is
  // in use.
  l.face = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The capital height is measured on the H in unscaled font units: a top 1493 units above the
  // baseline at 2048 units per em gives 0.729. Without an H it stays 0 and the font is refused
  // below, which also keeps PlaceText from dividing by zero.
  const FT_UInt h = FT_Get_Char_Index(face, 'H');
  if (h != 0 && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE) == 0 && face->units_per_EM > 0) {
    l.capHeight = static_cast<double>(face->glyph->metrics.horiBearingY) / face->units_per_EM;
  }
  if (l.capHeight <= 0) throw IoError(path, EINVAL, "a font without capital letters");
  return l;
}

// Unkerned, unhinted: the advance cairo gives the same glyphs in a vector surface.
double FigureFonts::Advance(bool mono, std::string_view cp437) const {
  const FT_Face face = static_cast<FT_Face>((mono ? mono_ : sans_).ftFace);
  long units = 0;
  for (const char c : cp437) {
    // A character the font lacks maps to glyph 0, whose advance is counted like the others.
    const FT_UInt g = FT_Get_Char_Index(face, CodePointFromCp437(static_cast<uint8_t>(c)));
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) units += face->glyph->advance.x;
  }
  return static_cast<double>(units) / face->units_per_EM;
}

}  // namespace chorvox
