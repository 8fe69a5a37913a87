// SPDX-License-Identifier: MIT
#include "vector/vector_figure.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/surface.h"
#include "vector/figure_fonts.h"
#include "vector/pixel_region.h"

namespace chorvox {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// In screen pixels, since the shift is applied after the page scale. On a page 160 mm wide it
// comes to about 0.011 pt, more than one step of cairo's grid (0.0039 pt).
constexpr double kNudgePixels = 1.0 / 64;

// ---- cairo resources -------------------------------------------------------------------

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Write callback for cairo; `closure` is the std::string that collects the document. No exception
// may unwind through cairo's C code, so running out of memory is handed back as a status.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Edge coordinates (pixel (x, y) spans x..x+1) of a box of screen pixels.
struct EdgeBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Within(const PixelBox& b) const {
    // A PixelBox includes its last column and row, hence the + 1: pixels 0..639 span the edges
    // 0..640.
    return x1 >= b.x1 && y1 >= b.y1 && x2 <= b.x2 + 1.0 && y2 <= b.y2 + 1.0;
  }
};

// The clip narrows whatever clip is already set and lasts until cairo_restore, so callers save the
// state first.
void ClipTo(cairo_t* cr, const PixelBox& b) {
  cairo_rectangle(cr, b.x1, b.y1, b.x2 - b.x1 + 1.0, b.y2 - b.y1 + 1.0);
  cairo_clip(cr);
}

void AddOutlines(cairo_t* cr, const std::vector<Outline>& outlines) {
  for (const Outline& o : outlines) {
    // Needs outlines with at least one corner; those from TraceRegion have them.
    cairo_move_to(cr, o[0].x, o[0].y);
    for (size_t k = 1; k < o.size(); ++k) cairo_line_to(cr, o[k].x, o[k].y);
    cairo_close_path(cr);
  }
}

// The whole area is filled as one path, so no antialiased seams show between neighbouring pixels.
// The winding rule leaves holes open because TraceRegion runs them against the outer edge. Empty
// runs paint nothing.
void FillRuns(cairo_t* cr, const std::vector<PixelRun>& runs, const Rgb& colour) {
  AddOutlines(cr, TraceRegion(runs));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  SetColour(cr, colour);
  cairo_fill(cr);
}

// ---- text placement --------------------------------------------------------------------

// A text set in a DejaVu face: its capitals as high as the pixels' capitals, its baseline on
// theirs, stretched along the text to the width of the pixels' box.
struct PlacedText {
  bool mono = false;
  double size = 1;     // font size
  double advance = 0;  // the text's natural width at that size
  // From text coordinates, with the origin at the start of the baseline and y down, to screen
  // pixels.
  cairo_matrix_t toScreen{};
  EdgeBox box;  // the pixels' box on the screen
  std::string utf8;
  Rgb colour{};
};

PlacedText PlaceText(const DrawOp& op, const FigureFonts& fonts, Theme theme) {
  const DrawnText& t = op.text;
  PlacedText p;
  p.mono = t.font == 0;
  // The 8 x 8 font's capitals fill the top 7 of its 8 rows; the stroked fonts' box reaches from
  // the cap line to the baseline.
  const double cap = p.mono ? 7.0 * t.size : t.height;
  // CapHeight is for size 1, so the quotient is the font size that gives capitals of height `cap`:
  // 7 pixels at a capital height of 0.729 need size 9.6.
  p.size = cap / fonts.CapHeight(p.mono);
  p.advance = fonts.Advance(p.mono, t.cp437) * p.size;
  // Only the direction along the text is stretched: a natural width of 50 over a box of 40 gives
  // 0.8. A text without advance, such as an empty one, keeps 1 instead of dividing by zero.
  const double stretch = p.advance > 0 ? t.width / p.advance : 1.0;
  if (t.upwards) {
    // A quarter turn: x along the text becomes -y on the screen, and the tops of the capitals, at
    // y = -cap, land on originX. The baseline is therefore the vertical line at originX + cap.
    cairo_matrix_init(&p.toScreen, 0, -stretch, 1, 0, t.originX + cap, t.originY);
    p.box = {double(t.originX), double(t.originY) - t.width, double(t.originX) + t.height,
             double(t.originY)};
  } else {
    cairo_matrix_init(&p.toScreen, stretch, 0, 0, 1, t.originX, t.originY + cap);
    p.box = {double(t.originX), double(t.originY), double(t.originX) + t.width,
             double(t.originY) + t.height};
  }
  p.utf8 = Utf8FromCp437(t.cp437);
  p.colour = ThemeColour(theme, op.value, RoleOf(op));
  return p;
}

// At most four decimals, without trailing zeros: 12.5 gives "12.5" and 100 gives "100", because
// the stripping stops at the decimal point. A tiny negative value would leave "-0", which becomes
// "0".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string HexColour(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// ---- the replay ------------------------------------------------------------------------

class Replay {
 public:
  Replay(cairo_t* cr, DrawingRecord& record, Theme theme)
      : cr_(cr), record_(record), ops_(record.Visible()), theme_(theme) {}

  // Everything but the texts, in drawing order.
  void DrawShapes() {
    // Only points that directly follow one another are gathered. Reaching past another operation
    // for more would change which of them lies on top.
    for (size_t i = 0; i < ops_.size();) {
      if (ops_[i].kind == DrawKind::kPixel) {
        size_t end = i;
        while (end < ops_.size() && ops_[end].kind == DrawKind::kPixel) ++end;
        DrawPixels(i, end);
        i = end;
        continue;
      }
      DrawShape(i);
      ++i;
    }
  }

  // The pointers lead into the record's own list, so they hold only while that list is unchanged.
  std::vector<const DrawOp*> Texts() const {
    std::vector<const DrawOp*> texts;
    for (const DrawOp& op : ops_)
      if (op.kind == DrawKind::kText) texts.push_back(&op);
    return texts;
  }

 private:
  Rgb Colour(const DrawOp& op) const { return ThemeColour(theme_, op.value, RoleOf(op)); }

  // Takes the index rather than the operation because DrawOwnedPixels looks pixels up by it.
  void DrawShape(size_t i) {
    const DrawOp& op = ops_[i];
    switch (op.kind) {
      case DrawKind::kClear:
        // Both corners belong to the cleared box, hence the + 1 in width and height.
        cairo_rectangle(cr_, double(op.x1), double(op.y1), double(op.x2 - op.x1 + 1),
                        double(op.y2 - op.y1 + 1));
        SetColour(cr_, Colour(op));
        cairo_fill(cr_);
        break;
      case DrawKind::kFill:
        FillRuns(cr_, op.runs, Colour(op));
        break;
      case DrawKind::kLine:
        DrawLine(op);
        break;
      case DrawKind::kArc:
        // DrawArc returns false before it has drawn anything, so the fallback never paints over
        // half an arc.
        if (!DrawArc(op)) DrawOwnedPixels(i);
        break;
      // Texts end up here and are passed over; VectorFigure sets them after all the shapes.
      default:
        break;
    }
  }

  // Neighbouring points of one colour become one shape.
  void DrawPixels(size_t first, size_t end) {
    // Keyed by the final colour rather than the recorded value, so values that the theme shows
    // alike merge into one shape.
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::vector<EdgePoint>> byColour;
    for (size_t i = first; i < end; ++i) {
      const Rgb c = Colour(ops_[i]);
      byColour[{c.r, c.g, c.b}].push_back({int(ops_[i].x1), int(ops_[i].y1)});
    }
    for (auto& [rgb, pixels] : byColour) {
      FillRuns(cr_, RunsOfPixels(std::move(pixels)),
               Rgb{std::get<0>(rgb), std::get<1>(rgb), std::get<2>(rgb)});
    }
  }

  // What no curve can stand for (a flat ellipse, an arc of no length): its pixels.
  void DrawOwnedPixels(size_t i) {
    // Scans the whole screen for each such operation and keeps the pixels whose owner is this
    // index. If it owns none, nothing is filled.
    std::vector<EdgePoint> pixels;
    for (int y = 0; y < Surface::kHeight; ++y)
      for (int x = 0; x < Surface::kWidth; ++x)
        if (record_.OwnerOf(x, y) == static_cast<int>(i)) pixels.push_back({x, y});
    FillRuns(cr_, RunsOfPixels(std::move(pixels)), Colour(ops_[i]));
  }

  // The pixels' line covers its end pixels whole and, thick, three pixels across its major
  // axis; its style repeats every 16 pixels along that axis.
  void DrawLine(const DrawOp& op) {
    const double dx = double(op.x2 - op.x1), dy = double(op.y2 - op.y1);
    // The number of pixel steps from the first end to the last, counted along the longer axis.
    const double major = std::max(std::fabs(dx), std::fabs(dy));
    const double across = op.thickness == 3 ? 3.0 : 1.0;
    cairo_save(cr_);
    SetColour(cr_, Colour(op));
    if (major == 0) {
      // A line of no length has no direction to stroke, so it becomes a box one pixel wide,
      // centred on its row: when thick, it spans y1 - 1 to y1 + 2.
      cairo_rectangle(cr_, double(op.x1), op.y1 + 0.5 - across / 2, 1.0, across);
      cairo_fill(cr_);
      cairo_restore(cr_);
      return;
    }
    const double cx = op.x1 + 0.5, cy = op.y1 + 0.5;
    // t runs from 0 to 1 between the centres of the end pixels; half a pixel more at each end
    // covers them whole. A level line from x = 10 to 20 has major 10 and extend 0.05, so it is
    // drawn from edge 10 to edge 21.
    const double extend = 0.5 / major;
    double t0 = -extend, t1 = 1 + extend;
    // Far ends (a line to a million pixels off the screen) are cut where nothing can show.
    const PixelBox& c = op.clip;
    // Leaves a margin of 4 pixels around the clip box, so that the cut ends themselves stay out of
    // sight. The clip's last pixel ends at x2 + 1, hence the 5. t0 and t1 are narrowed in place.
    if (!CutToBox(cx, cy, dx, dy, c.x1 - 4.0, c.y1 - 4.0, c.x2 + 5.0, c.y2 + 5.0, t0, t1)) {
      cairo_restore(cr_);
      return;
    }
    // `step` is the distance covered along the line per pixel of the major axis: 1 for a level
    // line, 1.414 for a diagonal.
    const double length = std::hypot(dx, dy), step = length / major;
    // cairo measures width at right angles to the line, while the 3 pixels are counted across the
    // major axis. On a diagonal, 3 * major / length gives 2.12.
    const double width = op.thickness == 3 ? across * major / length : 1.0;
    // The box around the stroke, padded by its full width, which is more than it needs. A clip is
    // set only if this box leaves op.clip.
    const EdgeBox reach{std::min(cx + t0 * dx, cx + t1 * dx) - across,
                        std::min(cy + t0 * dy, cy + t1 * dy) - across,
                        std::max(cx + t0 * dx, cx + t1 * dx) + across,
                        std::max(cy + t0 * dy, cy + t1 * dy) + across};
    if (!reach.Within(op.clip)) ClipTo(cr_, op.clip);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    if (op.lineStyle != 0) {
      std::vector<double> dashes = DashesOf(Surface::LineStylePattern(op.lineStyle), step);
      // The offset is the length cut off at the start, so a shortened line keeps its dashes where
      // the full line would have them. Uncut, t0 is -extend and the offset is 0.
      cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), (t0 + extend) * length);
    }
    cairo_move_to(cr_, cx + t0 * dx, cy + t0 * dy);
    cairo_line_to(cr_, cx + t1 * dx, cy + t1 * dy);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  // Runs of set and clear bits, from bit 15 on, as dash lengths.
  static std::vector<double> DashesOf(uint16_t pattern, double step) {
    std::vector<double> dashes;
    // cairo reads the list as on, off, on and so forth, so a pattern whose bit 15 is clear must
    // open with a dash of length 0. For 0xF00F the list is 4, 8, 4 and a closing 0, each times
    // `step`; the sum is always 16 steps.
    bool on = true;
    int run = 0;
    for (int b = 15; b >= 0; --b) {
      const bool bit = pattern & (1u << b);
      if (bit != on) {
        dashes.push_back(run * step);
        on = bit, run = 0;
      }
      ++run;
    }
    dashes.push_back(run * step);
    if (dashes.size() % 2) dashes.push_back(0);  // ends lit: the next period goes on lit
    return dashes;
  }

  // The part of p + t (dx, dy), t0 <= t <= t1, inside the box (Liang and Barsky).
  static bool CutToBox(double px, double py, double dx, double dy, double x1, double y1, double x2,
                       double y2, double& t0, double& t1) {
    // One entry per side: left, right, top, bottom. q is the distance from the start point to that
    // side, negative when the point lies beyond it, and p is the movement towards the side per
    // unit of t.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {px - x1, x2 - px, py - y1, y2 - py};
    for (int k = 0; k < 4; ++k) {
      // Parallel to this side: the line is either wholly beyond it or not limited by it.
      if (p[k] == 0) {
        if (q[k] < 0) return false;
        continue;
      }
      const double t = q[k] / p[k];
      // Negative p means the line comes in across this side, which can only raise t0; positive p
      // means it goes out, which can only lower t1. From 10.5 with dx = 1000 and a right side at
      // 644, t1 drops to 0.6335.
      if (p[k] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
    return t0 < t1;
  }

  // Counter-clockwise on the screen is clockwise in cairo's y-down angles.
  bool DrawArc(const DrawOp& op) {
    // For an arc, x2 and y2 hold the radii, and x1 and y1 the centre pixel.
    const double rx = double(op.x2), ry = double(op.y2);
    if (rx <= 0 || ry <= 0 || (!op.fullArc && op.startDeg == op.endDeg)) return false;
    const double cx = op.x1 + 0.5, cy = op.y1 + 0.5;
    cairo_save(cr_);
    if (!EdgeBox{cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1}.Within(op.clip)) {
      ClipTo(cr_, op.clip);
    }
    // cairo joins an arc to the current point with a straight line, so no earlier path may be left
    // over.
    cairo_new_path(cr_);
    // The scale turns the unit circle into the ellipse. It has to be undone before the stroke, or
    // the pen would be scaled too; the path itself survives the restore.
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    if (op.fullArc) {
      cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    } else {
      // From 0 to 90 degrees this runs from the right over to the top. If the end is the smaller
      // angle, cairo goes on round past zero: 270 to 45 sweeps 135 degrees.
      cairo_arc_negative(cr_, 0, 0, 1, -op.startDeg * M_PI / 180, -op.endDeg * M_PI / 180);
    }
    cairo_restore(cr_);
    SetColour(cr_, Colour(op));
    cairo_set_line_width(cr_, 1.0);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    return true;
  }

  cairo_t* cr_;
  DrawingRecord& record_;
  const std::vector<DrawOp>& ops_;
  Theme theme_;
};

void ShowText(cairo_t* cr, const PlacedText& t, const FigureFonts& fonts, const PixelBox& clip) {
  cairo_save(cr);
  // The clip is in screen pixels, so it must be set before the text's own transform.
  if (!t.box.Within(clip)) ClipTo(cr, clip);
  cairo_transform(cr, &t.toScreen);
  cairo_set_font_face(cr, fonts.Face(t.mono));
  cairo_set_font_size(cr, t.size);
  SetColour(cr, t.colour);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, t.utf8.c_str());
  cairo_restore(cr);
}

std::string SvgTextElement(const PlacedText& t, const PixelBox& clip, int& clips) {
  std::string out;
  std::string clipRef;
  if (!t.box.Within(clip)) {
    const std::string id = "text-clip" + std::to_string(++clips);
    out += "<clipPath id=\"" + id + "\"><rect x=\"" + std::to_string(clip.x1) + "\" y=\"" +
           std::to_string(clip.y1) + "\" width=\"" + std::to_string(clip.x2 - clip.x1 + 1) +
           "\" height=\"" + std::to_string(clip.y2 - clip.y1 + 1) + "\"/></clipPath>\n";
    clipRef = " clip-path=\"url(#" + id + ")\"";
  }
  const cairo_matrix_t& m = t.toScreen;
  // textLength is the width before the matrix stretches it, so a viewer that substitutes another
  // font still fills the same box. Spaces are preserved because they count in that width. For a
  // bold face, the inserted piece closes the font-family quote and leaves its own open for the
  // next piece to close.
  out += "<text xml:space=\"preserve\"" + clipRef + " transform=\"matrix(" + Number(m.xx) + " " +
         Number(m.yx) + " " + Number(m.xy) + " " + Number(m.yy) + " " + Number(m.x0) + " " +
         Number(m.y0) + ")\" font-family=\"" + FigureFonts::Family(t.mono) +
         (FigureFonts::Bold(t.mono) ? "\" font-weight=\"bold" : "") + "\" font-size=\"" +
         Number(t.size) + "\" textLength=\"" + Number(t.advance) +
         "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + HexColour(t.colour) + "\">" +
         XmlText(t.utf8) + "</text>\n";
  return out;
}

// cairo's document with the screen as its viewBox, the size asked for, a title and a
// description, and the texts as text elements above the drawing.
std::string FinishSvg(const std::string& drawn, const VectorFigureOptions& o,
                      const std::string& texts) {
  const size_t root = drawn.find("<svg");
  const size_t rootEnd = root == std::string::npos ? root : drawn.find('>', root);
  const size_t close = drawn.rfind("</svg>");
  if (rootEnd == std::string::npos || close == std::string::npos || close < rootEnd) {
    throw std::runtime_error("cairo wrote no SVG document");
  }
  // The scale changes only width and height, and anything below 1 counts as 1. At 2 the picture is
  // 1280 x 960 px, with the same viewBox and coordinates.
  const int scale = std::max(1, o.svgScale);
  std::string out = drawn.substr(0, root);
  // cairo's root tag is dropped together with its namespace declarations, so this one must declare
  // the prefixes that the copied body may use.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  out += " width=\"" + std::to_string(Surface::kWidth * scale) + "px\" height=\"" +
         std::to_string(Surface::kHeight * scale) + "px\"";
  out += " viewBox=\"0 0 " + std::to_string(Surface::kWidth) + " " +
         std::to_string(Surface::kHeight) + "\" version=\"1.1\">\n";
  out += "<title>" + XmlText(o.title) + "</title>\n";
  out += "<desc>" + XmlText(o.description) + "</desc>";
  out.append(drawn, rootEnd + 1, close - rootEnd - 1);
  out += "<g id=\"texts\">\n" + texts + "</g>\n</svg>\n";
  return out;
}

// Valid UTF-8 without the characters XML forbids; anything else becomes '?'.
std::string CleanUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The sequence length from the lead byte; 0 marks a byte that cannot start a character, such
    // as a stray continuation byte.
    const int n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
    bool ok = n > 0 && i + n <= s.size();
    char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; ok && k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The least code point for each length, which rejects overlong forms: C0 AF decodes to 0x2F,
    // below the 0x80 that two bytes require.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kLeast[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
         cp != 0xFFFE && cp != 0xFFFF && (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r');
    if (ok) {
      out.append(s.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      // Only one byte is given up, so a broken sequence does not swallow what follows: C3 41
      // becomes "?A".
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

// Running out of memory becomes an IoError like other resource failures; any other cairo error
// becomes a runtime_error with cairo's own message.
void Check(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw IoError("figure", ENOMEM);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
  }
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  // Going byte by byte is enough: in UTF-8 each byte of a longer character is 0x80 or above, so
  // none can be mistaken for markup.
  for (const char c : CleanUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string VectorFigure(DrawingRecord& record, const VectorFigureOptions& o) {
  // The fonts are looked up before anything is drawn, so a missing one throws even if the record
  // holds no text.
  return VectorFigure(record, o, FigureFonts::Load(FindFigureFonts()));
}

std::string VectorFigure(DrawingRecord& record, const VectorFigureOptions& o,
                         const FigureFonts& fonts) {
  // Declared before the surface so that it is destroyed after it: cairo may still write here while
  // the surface is torn down by an exception.
  std::string bytes;
  SurfacePtr surface;
  // Points per screen pixel: 160 mm is 453.5 pt, which over 640 pixels gives about 0.709.
  const double pageScale =
      o.format == VectorFormat::kPdf ? o.widthMm * kPointsPerMm / Surface::kWidth : 1.0;
  if (o.format == VectorFormat::kPdf) {
    surface.reset(cairo_pdf_surface_create_for_stream(
        AppendBytes, &bytes, Surface::kWidth * pageScale, Surface::kHeight * pageScale));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   CleanUtf8(o.title).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT,
                                   CleanUtf8(o.description).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                   CleanUtf8(o.creator).c_str());
    // No date: the same drawing makes the same file.
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  } else {
    surface.reset(cairo_svg_surface_create_for_stream(AppendBytes, &bytes, Surface::kWidth,
                                                      Surface::kHeight));
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
  }
  // cairo reports a failed creation through the status of the object it returns, not through a
  // null pointer.
  Check(cairo_surface_status(surface.get()));
  ContextPtr cr(cairo_create(surface.get()));
  // From here on the replay and the texts work in screen pixels for both formats.
  cairo_scale(cr.get(), pageScale, pageScale);
  if (o.format == VectorFormat::kPdf) {
    // cairo keeps a page's points on a grid of 1/256 pt, so a pixel edge lands a hair to one
    // side of its place or the other, and rasterisers that sample at pixel edges then lose or
    // gain a quarter of a pixel's column. Drawn 1/64 pixel up and left, every edge lies just
    // before its place.
    cairo_translate(cr.get(), -kNudgePixels, -kNudgePixels);
  }
  Replay replay(cr.get(), record, o.theme);
  replay.DrawShapes();
  std::string svgTexts;
  int textClips = 0;
  for (const DrawOp* op : replay.Texts()) {
    const PlacedText t = PlaceText(*op, fonts, o.theme);
    if (o.format == VectorFormat::kPdf) {
      ShowText(cr.get(), t, fonts, op->clip);
    } else {
      // cairo's SVG output would turn the letters into shapes, so the texts are written as
      // elements here and added by FinishSvg.
      svgTexts += SvgTextElement(t, op->clip, textClips);
    }
  }
  // A cairo context keeps its first error and ignores later calls, so one check covers all the
  // drawing.
  Check(cairo_status(cr.get()));
  cr.reset();
  // Finishing writes out the rest of the document, so `bytes` is complete only after this. The
  // check that follows also catches a failure reported by AppendBytes.
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()));
  surface.reset();
  return o.format == VectorFormat::kSvg ? FinishSvg(bytes, o, svgTexts) : bytes;
}

}  // namespace chorvox
