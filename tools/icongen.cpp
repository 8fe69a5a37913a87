// SPDX-License-Identifier: MIT
// Draws the application icon: the scalable SVG and the PNG sizes of the icon theme, all from
// one set of shapes. Two calling animals in the program's colours for oscillators A (yellow)
// and B (light cyan), each sending its call towards the other, on the PC blue.
//   icongen OUTDIR NAME SIZE...   writes OUTDIR/NAME.svg and OUTDIR/NAME-SIZE.png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kUnits = 256;  // the shapes' coordinate space, y downwards as in SVG
constexpr double kPi = 3.14159265358979323846;

struct Colour {
  int r, g, b;
};
constexpr Colour kBlue{0, 0, 170};       // PC colour 1
constexpr Colour kYellow{255, 255, 85};  // 14: oscillator A
constexpr Colour kCyan{85, 255, 255};    // 11: oscillator B
constexpr Colour kGrey{170, 170, 170};   // 7

enum class Kind { kRoundedSquare, kDisc, kArc };

struct Shape {
  Kind kind;
  Colour colour;
  double cx, cy, r;               // centre and radius (square: half the side)
  double width = 0;               // stroke width of an arc; corner radius of the square
  double fromDeg = 0, toDeg = 0;  // an arc's angles, clockwise from the x axis
};

// The size of an animal and its calls.
struct AnimalStyle {
  double discRadius;
  std::vector<double> arcRadii;
  double arcWidth, arcHalfAngleDeg;
};

// An animal: a disc with call arcs around it, aimed at the point (tx, ty).
void AddAnimal(std::vector<Shape>& shapes, double x, double y, double tx, double ty, Colour c,
               const AnimalStyle& style) {
  shapes.push_back({Kind::kDisc, c, x, y, style.discRadius});
  const double aim = std::atan2(ty - y, tx - x) * 180 / kPi;
  for (double radius : style.arcRadii) {
    shapes.push_back({Kind::kArc, c, x, y, radius, style.arcWidth, aim - style.arcHalfAngleDeg,
                      aim + style.arcHalfAngleDeg});
  }
}

// The icon drawn at `size` pixels (0: the scalable one). Up to 32 pixels the frame and the
// second call arcs would blur into grey, so the small sizes show bigger discs, one broad arc
// each and the blue square alone.
std::vector<Shape> IconShapes(int size) {
  std::vector<Shape> shapes;
  if (size > 0 && size <= 32) {
    const AnimalStyle small{38, {66}, 24, 40};
    shapes.push_back({Kind::kRoundedSquare, kBlue, 128, 128, 124, 40});
    AddAnimal(shapes, 64, 192, 192, 64, kYellow, small);
    AddAnimal(shapes, 192, 64, 64, 192, kCyan, small);
    return shapes;
  }
  const AnimalStyle large{26, {44, 62}, 10, 38};
  shapes.push_back({Kind::kRoundedSquare, kGrey, 128, 128, 116, 44});
  shapes.push_back({Kind::kRoundedSquare, kBlue, 128, 128, 108, 38});
  AddAnimal(shapes, 80, 176, 176, 80, kYellow, large);
  AddAnimal(shapes, 176, 80, 80, 176, kCyan, large);
  return shapes;
}

bool Inside(const Shape& s, double x, double y) {
  switch (s.kind) {
    case Kind::kRoundedSquare: {
      const double inner = s.r - s.width;
      const double dx = std::max(std::abs(x - s.cx) - inner, 0.0);
      const double dy = std::max(std::abs(y - s.cy) - inner, 0.0);
      return std::abs(x - s.cx) <= s.r && std::abs(y - s.cy) <= s.r &&
             dx * dx + dy * dy <= s.width * s.width;
    }
    case Kind::kDisc:
      return (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy) <= s.r * s.r;
    case Kind::kArc: {
      const double half = s.width / 2;
      const double d = std::hypot(x - s.cx, y - s.cy);
      double a = std::atan2(y - s.cy, x - s.cx) * 180 / kPi;
      const double mid = (s.fromDeg + s.toDeg) / 2;
      a = std::remainder(a - mid, 360.0);
      if (std::abs(a) <= (s.toDeg - s.fromDeg) / 2 && std::abs(d - s.r) <= half) return true;
      for (double end : {s.fromDeg, s.toDeg}) {  // round caps
        const double ex = s.cx + s.r * std::cos(end * kPi / 180);
        const double ey = s.cy + s.r * std::sin(end * kPi / 180);
        if (std::hypot(x - ex, y - ey) <= half) return true;
      }
      return false;
    }
  }
  return false;
}

std::string Hex(Colour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string Svg(const std::vector<Shape>& shapes) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  char line[512];
  for (const Shape& s : shapes) {
    switch (s.kind) {
      case Kind::kRoundedSquare:
        std::snprintf(line, sizeof line,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                      "fill=\"%s\"/>\n",
                      s.cx - s.r, s.cy - s.r, 2 * s.r, 2 * s.r, s.width, Hex(s.colour).c_str());
        break;
      case Kind::kDisc:
        std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n",
                      s.cx, s.cy, s.r, Hex(s.colour).c_str());
        break;
      case Kind::kArc: {
        const double x0 = s.cx + s.r * std::cos(s.fromDeg * kPi / 180);
        const double y0 = s.cy + s.r * std::sin(s.fromDeg * kPi / 180);
        const double x1 = s.cx + s.r * std::cos(s.toDeg * kPi / 180);
        const double y1 = s.cy + s.r * std::sin(s.toDeg * kPi / 180);
        std::snprintf(line, sizeof line,
                      "  <path d=\"M %.2f %.2f A %g %g 0 0 1 %.2f %.2f\" fill=\"none\" "
                      "stroke=\"%s\" stroke-width=\"%g\" stroke-linecap=\"round\"/>\n",
                      x0, y0, s.r, s.r, x1, y1, Hex(s.colour).c_str(), s.width);
        break;
      }
    }
    svg += line;
  }
  return svg + "</svg>\n";
}

// RGBA, 8 x 8 samples a pixel; the last shape that covers a sample paints it.
std::vector<png_byte> Raster(const std::vector<Shape>& shapes, int size) {
  constexpr int kSamples = 8;
  std::vector<png_byte> rgba(static_cast<size_t>(size) * size * 4);
  const double unit = kUnits / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * unit;
          const double y = (py + (sy + 0.5) / kSamples) * unit;
          const Shape* top = nullptr;
          for (const Shape& s : shapes) {
            if (Inside(s, x, y)) top = &s;
          }
          if (top == nullptr) continue;
          r += top->colour.r;
          g += top->colour.g;
          b += top->colour.b;
          covered += 1;
        }
      }
      png_byte* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      if (covered > 0) {
        out[0] = static_cast<png_byte>(std::lround(r / covered));
        out[1] = static_cast<png_byte>(std::lround(g / covered));
        out[2] = static_cast<png_byte>(std::lround(b / covered));
      }
      out[3] = static_cast<png_byte>(std::lround(255 * covered / (kSamples * kSamples)));
    }
  }
  return rgba;
}

bool WritePng(const std::string& path, const std::vector<png_byte>& rgba, int size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icongen OUTDIR NAME SIZE...\n");
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/" + argv[2];
  std::ofstream svg(base + ".svg", std::ios::binary);
  svg << Svg(IconShapes(0));
  if (!svg.flush()) {
    std::fprintf(stderr, "icongen: cannot write %s.svg\n", base.c_str());
    return 1;
  }
  for (int k = 3; k < argc; ++k) {
    const int size = std::atoi(argv[k]);
    const std::string path = base + "-" + std::to_string(size) + ".png";
    if (size < 1 || size > 1024 || !WritePng(path, Raster(IconShapes(size), size), size)) {
      std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
