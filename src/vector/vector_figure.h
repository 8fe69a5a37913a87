// SPDX-License-Identifier: MIT
#pragma once
// The recorded graphics screen as an SVG or PDF file: the same drawing calls as the pixels,
// replayed on cairo. Lines run from end to end through the pixel centres, single pixels are
// squares (neighbours merged), flood fills the outline of the pixels they painted, and every
// text is text in a DejaVu font, set over the box the pixels show it in. Text lies above the
// drawing.
#include <string>

#include "platform/drawing_record.h"
#include "platform/theme.h"

namespace chorvox {

enum class VectorFormat { kSvg, kPdf };

struct VectorFigureOptions {
  VectorFormat format = VectorFormat::kSvg;
  Theme theme = Theme::kScreen;
  double widthMm = 160;  // PDF: the page's width; its height keeps the screen's 4:3
  int svgScale = 1;      // SVG: width and height 640 x 480 px times this; the viewBox is the screen
  // UTF-8 (anything else is made so): SVG title and desc, PDF title and subject.
  std::string title, description, creator;
};

class FigureFonts;

// Throws IoError when the fonts are missing or cannot be read.
std::string VectorFigure(DrawingRecord& record, const VectorFigureOptions& options);
// The same with the fonts already loaded.
std::string VectorFigure(DrawingRecord& record, const VectorFigureOptions& options,
                         const FigureFonts& fonts);

// A text as XML character data: markup characters escaped, bytes that are not UTF-8 and
// characters XML does not allow as '?'.
std::string XmlText(std::string_view text);

}  // namespace chorvox
