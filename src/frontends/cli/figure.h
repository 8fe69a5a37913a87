// SPDX-License-Identifier: MIT
#pragma once
// The pictures the commands write: whatever a command draws on the graphics screen, as a PNG
// image or as an SVG or PDF figure of the same drawing calls, in the screen's colours or the
// print theme. Every command that writes a picture goes through FigureBytes.
#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/theme.h"

namespace chorvox::cli {

enum class FigureFormat { kPng, kSvg, kPdf };

// The picture options as given on the command line.
struct FigureOptionTexts {
  std::optional<std::string> format;  // png, svg or pdf; default: the file name's extension
  std::optional<std::string> theme;   // screen (default) or print
  std::optional<std::string> scale;   // PNG and SVG: 1..8
  std::optional<std::string> width;   // PDF: millimetres
};

struct Figure {
  FigureFormat format = FigureFormat::kPng;
  Theme theme = Theme::kScreen;
  int scale = 1;            // PNG: pixels per screen pixel; SVG: its size in px per screen pixel
  double widthMm = 160;     // PDF: the page's width
  std::string title;        // SVG title, PDF title (UTF-8)
  std::string description;  // SVG desc, PDF subject
};

// The figure a file name and the options ask for: the format from --format, else from the
// extension (.png, .svg, .pdf in any case; any other name is PNG). Throws UsageError for an
// unknown value, a --format that contradicts the extension, or an option the format does not
// take.
Figure FigureFor(const std::string& path, const FigureOptionTexts& options);

// Adds --format, --theme, --scale and --width to a command.
void AddFigureOptions(CLI::App& cmd, FigureOptionTexts& options);

// The file's bytes: `draw` draws on the graphics screen of a fresh headless platform, its calls
// recorded when the figure needs them. Throws IoError naming `name` when the picture cannot be
// made (the fonts of a vector figure missing).
std::string FigureBytes(const Figure& figure, const std::function<void(Platform&)>& draw,
                        const std::string& name);

}  // namespace chorvox::cli
