// SPDX-License-Identifier: MIT
#include "frontends/cli/figure.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/drawing_record.h"
#include "platform/headless_device.h"
#include "platform/render.h"
#include "vector/figure_fonts.h"
#include "vector/vector_figure.h"

namespace chorvox::cli {
namespace {

// Turns a command's figure options into a checked Figure, and a drawing function into the bytes of
// a PNG, SVG or PDF. AddFigureOptions binds the option texts, FigureFor checks them against one
// another and the file name, and FigureBytes draws on a headless platform and encodes the result.
// A caller goes through FigureFor first and may then add a title and description, because
// FigureBytes does not check the Figure again.
constexpr double kFewestMm = 10, kMostMm = 2000;

// Works on its own copy of the name in lower case, so PNG and png are the same. The unsigned char
// matters: tolower is undefined for negative values other than EOF.
std::optional<FigureFormat> FormatNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "png") return FigureFormat::kPng;
  if (name == "svg") return FigureFormat::kSvg;
  if (name == "pdf") return FigureFormat::kPdf;
  return std::nullopt;
}

std::optional<FigureFormat> FormatOfName(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: out.svg/plot has no ending, while
  // plot.final.PDF is a PDF.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatNamed(path.substr(dot + 1));
}

const char* NameOf(FigureFormat f) {
  return f == FigureFormat::kSvg ? "svg" : f == FigureFormat::kPdf ? "pdf" : "png";
}

}  // namespace

Figure FigureFor(const std::string& path, const FigureOptionTexts& o) {
  Figure f;
  const std::optional<FigureFormat> named = FormatOfName(path);
  if (o.format) {
    const std::optional<FigureFormat> asked = FormatNamed(*o.format);
    if (!asked) throw UsageError("--format: '" + *o.format + "' is not png, svg or pdf");
    // Only a known ending can contradict --format: svg is refused for plot.png but accepted for
    // plot.dat.
    if (named && *named != *asked) {
      throw UsageError("--format " + std::string(NameOf(*asked)) + " does not match the file '" +
                       path + "'");
    }
    f.format = *asked;
  } else {
    f.format = named.value_or(FigureFormat::kPng);
  }
  if (o.theme) {
    const std::optional<Theme> theme = ThemeNamed(*o.theme);
    if (!theme) throw UsageError("--theme: '" + *o.theme + "' is neither screen nor print");
    f.theme = *theme;
  }
  if (o.scale) {
    // The format is final by now, which this check and the one for --width rely on.
    if (f.format == FigureFormat::kPdf) {
      throw UsageError("--scale applies only to PNG and SVG (a PDF takes --width)");
    }
    f.scale = ScaleOption(*o.scale);
  }
  if (o.width) {
    if (f.format != FigureFormat::kPdf) throw UsageError("--width applies only to PDF");
    f.widthMm = RealOption("--width", *o.width);
    // Both limits, 10 and 2000 mm, are themselves allowed.
    if (f.widthMm < kFewestMm || f.widthMm > kMostMm) {
      throw UsageError("--width: '" + *o.width + "' is not a width of 10..2000 mm");
    }
  }
  return f;
}

void AddFigureOptions(CLI::App& cmd, FigureOptionTexts& o) {
  cmd.add_option("--format", o.format, "png, svg or pdf (default: from the file name)");
  cmd.add_option("--theme", o.theme, "screen (the program's colours, default) or print");
  cmd.add_option("--scale", o.scale, "PNG and SVG: pixels per screen pixel (1..8, default 1)");
  cmd.add_option("--width", o.width, "PDF: page width in mm (10..2000, default 160)");
}

std::string FigureBytes(const Figure& f, const std::function<void(Platform&)>& draw,
                        const std::string& name) {
  // A missing font is found before the drawing, which may take long.
  const FigureFonts* fonts =
      f.format == FigureFormat::kPng ? nullptr : &FigureFonts::Load(FindFigureFonts());
  HeadlessDevice device;
  Platform p(device);
  // The plain image needs no record: it stays the program's own pixels, byte for byte.
  const bool record = f.format != FigureFormat::kPng || f.theme != Theme::kScreen;
  // Stays null for the plain PNG, and the choice of renderer below depends on that.
  std::unique_ptr<DrawingRecord> drawing;
  if (record) {
    drawing = std::make_unique<DrawingRecord>();
    // Recording must start before draw(p), or the drawing would be missing from the record.
    p.gfx.StartRecording(*drawing);
  }
  draw(p);
  p.gfx.StopRecording();
  if (f.format == FigureFormat::kPng) {
    RgbImage image;
    if (drawing) {
      RenderRecordedSurface(p.gfx, *drawing, f.theme, f.scale, image);
    } else {
      RenderSurface(p.gfx, f.scale, true, image);
    }
    return PngBytes(image, name);
  }
  VectorFigureOptions v;
  v.format = f.format == FigureFormat::kPdf ? VectorFormat::kPdf : VectorFormat::kSvg;
  v.theme = f.theme;
  v.widthMm = f.widthMm;
  v.svgScale = f.scale;
  v.title = f.title;
  v.description = f.description;
  v.creator = "chorvox " CHORVOX_VERSION;
  // Neither pointer is null here: a format other than PNG has loaded the fonts and made the record
  // above.
  return VectorFigure(*drawing, v, *fonts);
}

}  // namespace chorvox::cli
