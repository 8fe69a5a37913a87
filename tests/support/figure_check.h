// SPDX-License-Identifier: MIT
#pragma once
// Vector figures against the PNG of the same screen: the figures rasterised at 640 x 480 by
// the programs a reader would use (rsvg-convert, pdftoppm), their text elements read back,
// and how well the raster covers the PNG's drawing outside the texts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render.h"
#include "support/golden.h"
#include "support/run_binary.h"

namespace chorvox::testing {

// A text element of an SVG figure: its characters and the screen box it is set over.
struct FigureText {
  std::string utf8;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Rgb fill{};
};

inline std::string XmlUnescaped(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, std::string(from).size(), to);
    }
  }
  return s;
}

// The value of an attribute in an element's start tag; empty when it has none.
inline std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

// The text elements with their boxes: the advance along the baseline (textLength) and a
// capital's height above it, through the element's transform.
inline std::vector<FigureText> SvgTexts(const std::string& svg) {
  std::vector<FigureText> texts;
  for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
    const size_t tagEnd = svg.find('>', at);
    const size_t close = svg.find("</text>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) break;
    const std::string tag = svg.substr(at, tagEnd - at);
    FigureText t;
    t.utf8 = XmlUnescaped(svg.substr(tagEnd + 1, close - tagEnd - 1));
    const std::string fill = AttributeOf(tag, "fill");
    if (fill.size() == 7 && fill[0] == '#') {
      const unsigned long rgb = std::stoul(fill.substr(1), nullptr, 16);
      t.fill = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    }
    double a[6];
    const std::string size = AttributeOf(tag, "font-size"), length = AttributeOf(tag, "textLength");
    t.x1 = t.y1 = 1e9, t.x2 = t.y2 = -1e9;  // no box: matches nothing
    if (std::sscanf(AttributeOf(tag, "transform").c_str(), "matrix(%lf %lf %lf %lf %lf %lf)", &a[0],
                    &a[1], &a[2], &a[3], &a[4], &a[5]) == 6 &&
        !size.empty() && !length.empty()) {
      const double fontSize = std::stod(size), advance = std::stod(length);
      for (const double u : {0.0, advance}) {
        for (const double v : {-0.73 * fontSize, 0.0}) {
          const double x = a[0] * u + a[2] * v + a[4], y = a[1] * u + a[3] * v + a[5];
          t.x1 = std::min(t.x1, x), t.x2 = std::max(t.x2, x);
          t.y1 = std::min(t.y1, y), t.y2 = std::max(t.y2, y);
        }
      }
    }
    texts.push_back(t);
  }
  return texts;
}

// The figure as a 640 x 480 image, or an empty image when the program fails on it.
inline RgbImage RasterOfFigure(const std::filesystem::path& figure) {
  const std::filesystem::path png = figure.string() + ".raster.png";
  std::string command;
  if (figure.extension() == ".svg") {
    command = "rsvg-convert -w 640 -h 480 -o '" + png.string() + "' '" + figure.string() + "'";
  } else {
    const std::string stem = figure.string() + ".raster";
    command = "pdftoppm -png -singlefile -scale-to-x 640 -scale-to-y 480 '" + figure.string() +
              "' '" + stem + "'";
  }
  RgbImage image;
  if (std::system((command + " 2>/dev/null").c_str()) != 0 || !ReadPng(png, image)) return {};
  return image;
}

// The output of a command line (standard error dropped).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// A text without its blanks: text extracted from a PDF spaces words its own way.
inline std::string WithoutBlanks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }),
          s.end());
  return s;
}

// The colour most pixels have: the background of a picture.
inline Rgb MostCommonColour(const RgbImage& image) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (size_t k = 0; k + 2 < image.rgb.size(); k += 3)
    ++counts[{image.rgb[k], image.rgb[k + 1], image.rgb[k + 2]}];
  auto best = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  if (best == counts.end()) return {};
  const auto [r, g, b] = best->first;
  return Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
}

// How a raster covers the PNG of the same screen, pixels inside the text boxes (and two pixels
// around them) left out. A PNG pixel that is not the background is covered when a raster
// pixel within one pixel has a similar colour (no channel more than kSimilar apart) or, when
// `leastCover` is below 1, shows that colour over the background at that coverage or more (a
// thin sloping line, anti-aliased, spreads over two rows). A raster pixel that is not the
// background is stray when no PNG pixel within one pixel explains it: its colour, or that
// colour partly over what the PNG shows beneath (the edge of a line).
// The shares count every drawn pixel, and also each colour of the PNG alone, so that a
// missing kind of line shows even beside a screen-wide fill.
struct Coverage {
  int pngDrawn = 0, pngMissing = 0;
  int rasterDrawn = 0, rasterStray = 0;
  std::map<std::tuple<int, int, int>, std::pair<int, int>> byColour;  // drawn, missing
  double MissingShare() const { return pngDrawn ? double(pngMissing) / pngDrawn : 0; }
  double StrayShare() const { return rasterDrawn ? double(rasterStray) / rasterDrawn : 0; }
  // The largest missing share of a colour that has at least `least` pixels.
  double WorstColourShare(int least = 50) const {
    double worst = 0;
    for (const auto& [rgb, counts] : byColour)
      if (counts.first >= least) worst = std::max(worst, double(counts.second) / counts.first);
    return worst;
  }
};

inline Coverage CompareCoverage(const RgbImage& png, const RgbImage& raster,
                                const std::vector<FigureText>& texts, Rgb background,
                                double leastCover = 1.0) {
  constexpr int kSimilar = 80;  // per channel, of 255
  constexpr int kFaint = 48;    // a raster pixel this close to the background is not drawn
  constexpr int kBlend = 40;    // how far a partly covered pixel may lie off the mix
  const int w = png.width, h = png.height;
  std::vector<uint8_t> inText(static_cast<size_t>(w) * h, 0);
  for (const FigureText& t : texts) {
    for (int y = std::max(0, int(t.y1) - 2); y <= std::min(h - 1, int(t.y2) + 2); ++y)
      for (int x = std::max(0, int(t.x1) - 2); x <= std::min(w - 1, int(t.x2) + 2); ++x)
        inText[static_cast<size_t>(y) * w + x] = 1;
  }
  auto at = [w](const RgbImage& im, int x, int y) { return &im.rgb[(size_t(y) * w + x) * 3]; };
  auto distance = [](const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
  };
  // How much of top over beneath r shows; -1 when r is no such mix.
  auto coverOf = [&](const uint8_t* r, const uint8_t* top, const uint8_t* beneath) {
    double num = 0, den = 0;
    for (int k = 0; k < 3; ++k) {
      num += double(r[k] - beneath[k]) * (top[k] - beneath[k]);
      den += double(top[k] - beneath[k]) * (top[k] - beneath[k]);
    }
    if (den == 0) return -1.0;
    const double a = std::clamp(num / den, 0.0, 1.0);
    for (int k = 0; k < 3; ++k) {
      if (std::abs(r[k] - (beneath[k] + a * (top[k] - beneath[k]))) > kBlend) return -1.0;
    }
    return a;
  };
  const uint8_t bg[3] = {background.r, background.g, background.b};
  Coverage c;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (inText[static_cast<size_t>(y) * w + x]) continue;
      const uint8_t* p = at(png, x, y);
      const uint8_t* r = at(raster, x, y);
      bool covered = false, explained = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* n = at(raster, nx, ny);
          covered = covered || distance(n, p) <= kSimilar ||
                    (leastCover < 1 && coverOf(n, p, bg) >= leastCover);
          const uint8_t* q = at(png, nx, ny);
          explained = explained || distance(q, r) <= kSimilar || coverOf(r, q, p) >= 0.25;
        }
      }
      if (distance(p, bg) != 0) {
        ++c.pngDrawn;
        c.pngMissing += !covered;
        auto& counts = c.byColour[{p[0], p[1], p[2]}];
        ++counts.first;
        counts.second += !covered;
      }
      if (distance(r, bg) > kFaint) {
        ++c.rasterDrawn;
        c.rasterStray += !explained;
      }
    }
  }
  return c;
}

}  // namespace chorvox::testing
