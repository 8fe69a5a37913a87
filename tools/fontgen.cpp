// SPDX-License-Identifier: MIT
// Build-time generator of the glyph tables: reads the VGA console fonts (PSF1 with a Unicode
// table), the Hershey vector fonts (.jhf) and our hand-drawn small glyphs, and writes them as
// C++ tables indexed by code page 437 byte.
//   fontgen CONSOLE_FONT_DIR HERSHEY_FONT_DIR SMALL_GLYPHS OUTPUT.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/fonts.h"

namespace {

using chorvox::CodePointFromCp437;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  std::exit(1);
}

// ---- console fonts --------------------------------------------------------------------

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) Fail("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  const bool bad = n < 0;
  gzclose(f);
  if (bad) Fail("cannot read " + path);
  return data;
}

struct PsfFont {
  int height = 0;
  std::map<char32_t, std::vector<uint8_t>> byCodePoint;
};

PsfFont ReadPsf1(const std::string& path) {
  const std::vector<uint8_t> d = ReadGzip(path);
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) Fail(path + ": not a PSF1 font");
  const int mode = d[2];
  PsfFont font;
  font.height = d[3];
  const size_t glyphs = (mode & 1) ? 512 : 256;
  const size_t tableAt = 4 + glyphs * font.height;
  if (!(mode & 2) || d.size() < tableAt) Fail(path + ": no Unicode table");
  size_t pos = tableAt;
  for (size_t g = 0; g < glyphs && pos + 1 < d.size(); ++g) {
    bool inSequence = false;
    while (pos + 1 < d.size()) {
      const unsigned u = d[pos] | (d[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) inSequence = true;  // combining sequences are not used
      if (inSequence) continue;
      const uint8_t* bits = &d[4 + g * font.height];
      font.byCodePoint.emplace(u, std::vector<uint8_t>(bits, bits + font.height));
    }
  }
  return font;
}

// Block elements drawn by geometry where a font lacks them.
bool BlockGlyph(int c, int height, std::vector<uint8_t>& rows) {
  rows.assign(height, 0);
  for (int r = 0; r < height; ++r) {
    switch (c) {
      case 176:
        rows[r] = (r % 2) ? 0x22 : 0x88;
        break;  // light shade
      case 177:
        rows[r] = (r % 2) ? 0xAA : 0x55;
        break;  // medium shade
      case 178:
        rows[r] = (r % 2) ? 0x77 : 0xDD;
        break;  // dark shade
      case 219:
        rows[r] = 0xFF;
        break;  // full block
      case 220:
        rows[r] = r >= height / 2 ? 0xFF : 0x00;
        break;  // lower half
      case 221:
        rows[r] = 0xF0;
        break;  // left half
      case 222:
        rows[r] = 0x0F;
        break;  // right half
      case 223:
        rows[r] = r < height / 2 ? 0xFF : 0x00;
        break;  // upper half
      default:
        return false;
    }
  }
  return true;
}

// Code points some fonts hold a glyph under instead.
char32_t Alternate(char32_t cp) {
  switch (cp) {
    case 0x25BA:
      return 0x25B6;  // pointer right
    case 0x25C4:
      return 0x25C0;  // pointer left
    case 0x00A0:
      return 0x0020;  // no-break space
    default:
      return 0;
  }
}

const std::vector<uint8_t>* Find(const PsfFont& font, char32_t cp) {
  auto it = font.byCodePoint.find(cp);
  if (it == font.byCodePoint.end() && Alternate(cp)) it = font.byCodePoint.find(Alternate(cp));
  return it == font.byCodePoint.end() ? nullptr : &it->second;
}

// A glyph of the other font brought to `height` rows: rows doubled, or pairs of rows merged.
std::vector<uint8_t> Resample(const std::vector<uint8_t>& g, int height) {
  std::vector<uint8_t> out(height, 0);
  const int from = static_cast<int>(g.size());
  for (int r = 0; r < height; ++r) {
    if (from < height) {
      out[r] = g[r * from / height];
    } else {
      for (int k = r * from / height; k < (r + 1) * from / height; ++k) out[r] |= g[k];
    }
  }
  return out;
}

// Each code page 437 character looked up by its code point; block elements by geometry,
// the rest from the other font when this one lacks a glyph.
std::vector<std::vector<uint8_t>> Cp437Glyphs(const PsfFont& font, const PsfFont& other,
                                              const std::string& name) {
  const int height = font.height;
  std::vector<std::vector<uint8_t>> out(256);
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = CodePointFromCp437(static_cast<uint8_t>(c));
    if (const auto* g = Find(font, cp)) {
      out[c] = *g;
    } else if (BlockGlyph(c, height, out[c])) {
      continue;
    } else if (const auto* o = Find(other, cp)) {
      out[c] = Resample(*o, height);
    } else {
      if (c != 0)
        std::fprintf(stderr, "fontgen: %s lacks U+%04X, left blank\n", name.c_str(), unsigned(cp));
      out[c].assign(height, 0);
    }
  }
  return out;
}

// ---- Hershey fonts --------------------------------------------------------------------

constexpr int kPenUp = -128;

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> vertices;  // (kPenUp, 0) lifts the pen
};

// A .jhf file: one glyph per record (number, vertex count, vertex pairs), in ASCII order
// from the blank; long records may continue on the next line.
std::vector<Glyph> ReadJhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  std::vector<Glyph> glyphs;
  std::string line, record;
  size_t need = 0;
  auto finish = [&]() {
    Glyph g;
    g.left = record[8] - 'R';
    g.right = record[9] - 'R';
    for (size_t i = 10; i + 1 < record.size(); i += 2) {
      if (record[i] == ' ' && record[i + 1] == 'R') {
        g.vertices.push_back({kPenUp, 0});
      } else {
        g.vertices.push_back({record[i] - 'R', record[i + 1] - 'R'});
      }
    }
    glyphs.push_back(g);
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (need == 0) {
      if (line.size() < 10) continue;
      record = line;
      need = 8 + 2 * std::stoul(line.substr(5, 3));
    } else {
      record += line;
    }
    if (record.size() >= need) {
      record.resize(need);
      finish();
      need = 0;
    }
  }
  if (glyphs.size() < 95) Fail(path + ": too few glyphs");
  return glyphs;
}

enum class Accent { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kRing, kTilde, kCedilla };

// Accent strokes in font units around x = 0, for a lowercase base (its top at y = -5);
// `lift` raises them for capitals.
void AddAccent(Glyph& g, Accent a, int lift, int cx) {
  auto stroke = [&](std::initializer_list<std::pair<int, int>> pts, bool raise = true) {
    g.vertices.push_back({kPenUp, 0});
    for (auto [x, y] : pts) g.vertices.push_back({x + cx, y - (raise ? lift : 0)});
  };
  switch (a) {
    case Accent::kAcute:
      stroke({{-1, -7}, {2, -11}});
      break;
    case Accent::kGrave:
      stroke({{1, -7}, {-2, -11}});
      break;
    case Accent::kCircumflex:
      stroke({{-3, -8}, {0, -11}, {3, -8}});
      break;
    case Accent::kDiaeresis:
      // Single points, so that they stay apart from each other and the letter at small sizes.
      stroke({{-3, -11}, {-3, -11}});
      stroke({{3, -11}, {3, -11}});
      break;
    case Accent::kRing:
      stroke({{-1, -12},
              {-2, -11},
              {-2, -9},
              {-1, -8},
              {1, -8},
              {2, -9},
              {2, -11},
              {1, -12},
              {-1, -12}});
      break;
    case Accent::kTilde:
      stroke({{-4, -8}, {-3, -10}, {-1, -10}, {1, -8}, {3, -8}, {4, -10}});
      break;
    case Accent::kCedilla:
      stroke({{0, 9}, {0, 11}, {2, 12}, {1, 14}, {-1, 14}}, false);
      break;
    case Accent::kNone:
      break;
  }
}

// The dotless i: the base letter without the dot above the x-height.
Glyph Dotless(const Glyph& i) {
  Glyph g = i;
  g.vertices.clear();
  std::vector<std::pair<int, int>> stroke;
  auto flush = [&]() {
    bool dot = true;
    for (auto [x, y] : stroke) dot = dot && y < -6;
    if (!stroke.empty() && !dot) {
      if (!g.vertices.empty()) g.vertices.push_back({kPenUp, 0});
      g.vertices.insert(g.vertices.end(), stroke.begin(), stroke.end());
    }
    stroke.clear();
  };
  for (auto v : i.vertices) {
    if (v.first == kPenUp) {
      flush();
    } else {
      stroke.push_back(v);
    }
  }
  flush();
  return g;
}

struct Composed {
  int code;
  char base;
  Accent accent;
};
constexpr Composed kComposed[] = {
    {128, 'C', Accent::kCedilla},    {129, 'u', Accent::kDiaeresis},
    {130, 'e', Accent::kAcute},      {131, 'a', Accent::kCircumflex},
    {132, 'a', Accent::kDiaeresis},  {133, 'a', Accent::kGrave},
    {134, 'a', Accent::kRing},       {135, 'c', Accent::kCedilla},
    {136, 'e', Accent::kCircumflex}, {137, 'e', Accent::kDiaeresis},
    {138, 'e', Accent::kGrave},      {139, 'i', Accent::kDiaeresis},
    {140, 'i', Accent::kCircumflex}, {141, 'i', Accent::kGrave},
    {142, 'A', Accent::kDiaeresis},  {143, 'A', Accent::kRing},
    {144, 'E', Accent::kAcute},      {147, 'o', Accent::kCircumflex},
    {148, 'o', Accent::kDiaeresis},  {149, 'o', Accent::kGrave},
    {150, 'u', Accent::kCircumflex}, {151, 'u', Accent::kGrave},
    {152, 'y', Accent::kDiaeresis},  {153, 'O', Accent::kDiaeresis},
    {154, 'U', Accent::kDiaeresis},  {160, 'a', Accent::kAcute},
    {161, 'i', Accent::kAcute},      {162, 'o', Accent::kAcute},
    {163, 'u', Accent::kAcute},      {164, 'n', Accent::kTilde},
    {165, 'N', Accent::kTilde},
};

// Greek letters of code page 437 and their places in the Greek set (Latin transliteration
// order: A Alpha .. X Omega).
constexpr std::pair<int, char> kGreek[] = {
    {224, 'a'}, {225, 'b'}, {226, 'C'}, {227, 'p'}, {228, 'R'}, {229, 'r'}, {230, 'l'},
    {231, 's'}, {232, 'U'}, {233, 'H'}, {234, 'X'}, {235, 'd'}, {237, 'u'}, {238, 'e'},
};

// Codes with a glyph of their own; every other code shows the question mark.
bool HasOwnStrokeGlyph(int c) {
  if ((c >= 32 && c < 127) || c == 248 || c == 255) return true;
  for (const Composed& k : kComposed) {
    if (k.code == c) return true;
  }
  for (auto [code, letter] : kGreek) {
    if (code == c) return true;
  }
  return false;
}

std::vector<Glyph> StrokedCp437(const std::vector<Glyph>& latin, const std::vector<Glyph>& greek) {
  auto ascii = [&](char c) -> const Glyph& { return latin[static_cast<unsigned char>(c) - 32]; };
  std::vector<Glyph> out(256, ascii('?'));
  for (int c = 32; c < 127; ++c) out[c] = ascii(static_cast<char>(c));
  out[255] = ascii(' ');
  for (const Composed& k : kComposed) {
    const bool upper = k.base >= 'A' && k.base <= 'Z';
    Glyph g = k.base == 'i' ? Dotless(ascii('i')) : ascii(k.base);
    const int cx = 0;  // the glyphs are drawn around x = 0
    AddAccent(g, k.accent, upper ? 7 : 0, cx);
    out[k.code] = g;
  }
  for (auto [code, letter] : kGreek) out[code] = greek[static_cast<unsigned char>(letter) - 32];
  Glyph degree = ascii(' ');
  AddAccent(degree, Accent::kRing, 3, 0);
  degree.left = -5, degree.right = 5;
  out[248] = degree;
  return out;
}

// ---- hand-drawn small glyphs ----------------------------------------------------------
// At its two smallest sizes font 2 has lowercase letters five or six pixels high, where the
// scaled outlines merge into blots (a like o, e like a); these sizes get glyphs drawn on the
// pixel grid (the file's format is described at its top). Each keeps the advance of its
// outline, so no text moves.

struct Pixels {
  int width = 0;
  std::set<std::pair<int, int>> ink;  // (column, row), row 0 on the cap line
  int Top() const {
    int top = 1 << 20;
    for (auto [x, y] : ink) top = std::min(top, y);
    return top;
  }
  std::pair<int, int> Columns() const {
    int lo = 1 << 20, hi = -(1 << 20);
    for (auto [x, y] : ink) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
  }
};

struct PixelSize {
  int capRows = 0;
  std::map<int, Pixels> glyphs;  // by code page 437 byte
  std::map<std::string, Pixels> accents;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::map<int, PixelSize> ReadPixelGlyphs(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  std::map<int, PixelSize> sizes;
  PixelSize* size = nullptr;
  std::vector<std::string> names;
  bool accents = false;
  int nextRow = 0, lineNumber = 0;
  auto fail = [&](const std::string& why) {
    Fail(path + ":" + std::to_string(lineNumber) + ": " + why);
  };
  auto number = [&](const std::string& word) {
    size_t used = 0;
    int n = 0;
    try {
      n = std::stoi(word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != word.size()) fail("not a number: " + word);
    return n;
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
      names.clear();
      continue;
    }
    if (w[0] == "size") {
      if (w.size() != 4 || w[2] != "rows") fail("expected: size N rows R");
      size = &sizes[number(w[1])];
      size->capRows = number(w[3]);
      if (size->capRows < 2) fail("too few rows");
      names.clear();
    } else if (w[0] == "glyphs" || w[0] == "accents") {
      if (!size) fail("strip before a size line");
      accents = w[0] == "accents";
      names.assign(w.begin() + 1, w.end());
      for (const std::string& name : names) {
        const bool known = accents
                               ? size->accents.count(name) > 0
                               : size->glyphs.count(name.size() == 1 ? static_cast<uint8_t>(name[0])
                                                                     : number(name)) > 0;
        if (known) fail("drawn twice: " + name);
      }
      nextRow = 1 << 20;
    } else {
      if (names.empty()) fail("pixel row outside a strip");
      const int row = number(w[0]);
      if (nextRow != 1 << 20 && row != nextRow) fail("rows must follow each other");
      nextRow = row + 1;
      if (w.size() != names.size() + 1) fail("one cell per glyph expected");
      for (size_t k = 0; k < names.size(); ++k) {
        const std::string& cell = w[k + 1];
        if (cell.find_first_not_of(".#") != std::string::npos) fail("cells hold only . and #");
        int code = 0;
        if (!accents) {
          code = names[k].size() == 1 ? static_cast<uint8_t>(names[k][0]) : number(names[k]);
          if (code < 0 || code > 255) fail("no code page 437 byte: " + names[k]);
        }
        Pixels& p = accents ? size->accents[names[k]] : size->glyphs[code];
        if (p.width == 0) p.width = static_cast<int>(cell.size());
        if (p.width != static_cast<int>(cell.size())) fail("cell width changes: " + names[k]);
        for (size_t x = 0; x < cell.size(); ++x) {
          if (cell[x] == '#') p.ink.insert({static_cast<int>(x), row});
        }
      }
    }
  }
  return sizes;
}

// An accent put over (or under) a base letter: centred on the base's ink, and for accents
// above lifted with the base's top, as drawn over a lowercase letter reaching up to xTop.
Pixels Compose(Pixels base, const Pixels& accent, bool above, int xTop) {
  if (base.ink.empty() || accent.ink.empty()) Fail("small glyphs: an accent or letter has no ink");
  const auto [b0, b1] = base.Columns();
  const auto [a0, a1] = accent.Columns();
  const int dx = static_cast<int>(std::floor(((b0 + b1) - (a0 + a1)) / 2.0));
  const int dy = above ? base.Top() - xTop : 0;
  for (auto [x, y] : accent.ink) base.ink.insert({x + dx, y + dy});
  return base;
}

Accent AccentNamed(const std::string& name) {
  static const std::map<std::string, Accent> kNames = {{"acute", Accent::kAcute},
                                                       {"grave", Accent::kGrave},
                                                       {"circumflex", Accent::kCircumflex},
                                                       {"diaeresis", Accent::kDiaeresis},
                                                       {"ring", Accent::kRing},
                                                       {"tilde", Accent::kTilde},
                                                       {"cedilla", Accent::kCedilla}};
  auto it = kNames.find(name);
  if (it == kNames.end()) Fail("unknown accent " + name);
  return it->second;
}

// Pixels as strokes in pixel units: each horizontal run of two or more pixels a line, the
// pixels left over in vertical runs (a single pixel is a line of length 0).
Glyph PixelStrokes(const Pixels& p) {
  Glyph g;
  g.left = 0;
  g.right = p.width;
  auto add = [&](int x1, int y1, int x2, int y2) {
    if (!g.vertices.empty()) g.vertices.push_back({kPenUp, 0});
    g.vertices.push_back({x1, y1 + chorvox::kStrokeCapTop});
    g.vertices.push_back({x2, y2 + chorvox::kStrokeCapTop});
  };
  std::set<std::pair<int, int>> left = p.ink;
  for (auto [x, y] : p.ink) {
    if (p.ink.count({x - 1, y}) || !p.ink.count({x + 1, y})) continue;
    int end = x;
    while (p.ink.count({end + 1, y})) ++end;
    add(x, y, end, y);
    for (int k = x; k <= end; ++k) left.erase({k, y});
  }
  for (auto [x, y] : std::set<std::pair<int, int>>(left)) {
    if (!left.count({x, y}) || left.count({x, y - 1})) continue;
    int end = y;
    while (left.count({x, end + 1})) ++end;
    add(x, y, x, end);
    for (int k = y; k <= end; ++k) left.erase({x, k});
  }
  return g;
}

// An outline scaled to a size and rounded to pixels exactly as the surface rounds it.
Glyph OutlineInPixels(const Glyph& outline, double scale) {
  Glyph g;
  g.left = 0;
  g.right = static_cast<int>(std::lround((outline.right - outline.left) * scale));
  for (auto [x, y] : outline.vertices) {
    if (x == kPenUp) {
      g.vertices.push_back({kPenUp, 0});
      continue;
    }
    g.vertices.push_back({static_cast<int>(std::lround((x - outline.left) * scale)),
                          static_cast<int>(std::lround((y - chorvox::kStrokeCapTop) * scale)) +
                              chorvox::kStrokeCapTop});
  }
  return g;
}

// The small font at one size: the hand-drawn glyphs, accented letters composed of them, the
// outlines in pixels for every other code.
std::vector<Glyph> PixelFont(const std::vector<Glyph>& outlines, const PixelSize& s, int size) {
  const double scale = (s.capRows - 1) / double(chorvox::kStrokeBaseline - chorvox::kStrokeCapTop);
  const std::string where = "small glyphs at size " + std::to_string(size) + ": ";
  auto advance = [&](int c) {
    return static_cast<int>(std::lround((outlines[c].right - outlines[c].left) * scale));
  };
  std::vector<Glyph> out(256);
  std::vector<const Pixels*> drawn(256, nullptr);
  for (auto& [code, p] : s.glyphs) drawn[code] = &p;
  const Pixels* question = drawn['?'];
  for (int c = 0; c < 256; ++c) {
    if (!drawn[c] && !HasOwnStrokeGlyph(c) && question) drawn[c] = question;
  }
  std::map<int, Pixels> composed;
  if (drawn['x']) {
    const int xTop = drawn['x']->Top();
    for (const Composed& k : kComposed) {
      const Pixels* base = drawn[static_cast<uint8_t>(k.base)];
      Accent accent = Accent::kNone;
      const Pixels* mark = nullptr;
      for (auto& [name, p] : s.accents) {
        if (AccentNamed(name) == k.accent) accent = k.accent, mark = &p;
      }
      if (!base || accent == Accent::kNone || drawn[k.code]) continue;
      Pixels b = *base;
      if (k.base == 'i') {  // dotless
        for (auto it = b.ink.begin(); it != b.ink.end();) {
          it = it->second < xTop ? b.ink.erase(it) : std::next(it);
        }
      }
      composed[k.code] = Compose(b, *mark, accent != Accent::kCedilla, xTop);
    }
  }
  for (auto& [code, p] : composed) drawn[code] = &p;
  for (int c = 0; c < 256; ++c) {
    if (!drawn[c]) {
      out[c] = OutlineInPixels(outlines[c], scale);
      continue;
    }
    if (drawn[c]->width != advance(c)) {
      Fail(where + "code " + std::to_string(c) + " is " + std::to_string(drawn[c]->width) +
           " pixels wide, its outline advances " + std::to_string(advance(c)));
    }
    out[c] = PixelStrokes(*drawn[c]);
  }
  for (const Glyph& g : out) {
    for (auto [x, y] : g.vertices) {
      if (x != kPenUp && (x < -127 || x > 127 || y < -128 || y > 127)) Fail(where + "out of range");
    }
  }
  return out;
}

void EmitStrokeFont(std::ostream& os, const std::string& name, const std::vector<Glyph>& glyphs) {
  os << "namespace {\nconstexpr StrokeVertex k" << name << "Vertices[] = {\n";
  std::vector<std::pair<int, int>> ranges;
  int at = 0;
  for (const Glyph& g : glyphs) {
    ranges.push_back({at, static_cast<int>(g.vertices.size())});
    for (auto [x, y] : g.vertices) os << "{" << x << "," << y << "},";
    at += static_cast<int>(g.vertices.size());
    os << "\n";
  }
  if (at == 0) os << "{0,0}";
  os << "};\nconstexpr StrokeGlyph k" << name << "Glyphs[256] = {\n";
  for (size_t c = 0; c < glyphs.size(); ++c) {
    os << "{" << glyphs[c].left << "," << glyphs[c].right << "," << ranges[c].first << ","
       << ranges[c].second << "},\n";
  }
  os << "};\n}  // namespace\nconst StrokeFont kStrokeFont" << name << "{k" << name << "Glyphs, k"
     << name << "Vertices};\n\n";
}

void EmitBitmaps(std::ostream& os, const std::string& name, int height,
                 const std::vector<std::vector<uint8_t>>& glyphs) {
  os << "const uint8_t " << name << "[256][" << height << "] = {\n";
  for (const auto& g : glyphs) {
    os << "{";
    for (uint8_t b : g) os << int(b) << ",";
    os << "},\n";
  }
  os << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: fontgen CONSOLE_FONT_DIR HERSHEY_FONT_DIR SMALL_GLYPHS OUTPUT.cpp\n");
    return 2;
  }
  const std::string consoleDir = argv[1], hersheyDir = argv[2], smallGlyphs = argv[3],
                    output = argv[4];
  const PsfFont font16 = ReadPsf1(consoleDir + "/Uni2-VGA16.psf.gz");
  const PsfFont font8 = ReadPsf1(consoleDir + "/Uni2-VGA8.psf.gz");
  if (font16.height != 16 || font8.height != 8) Fail("unexpected glyph heights of the VGA fonts");
  const auto vga16 = Cp437Glyphs(font16, font8, "Uni2-VGA16");
  const auto vga8 = Cp437Glyphs(font8, font16, "Uni2-VGA8");
  const auto regular =
      StrokedCp437(ReadJhf(hersheyDir + "/futural.jhf"), ReadJhf(hersheyDir + "/greeks.jhf"));
  const auto small =
      StrokedCp437(ReadJhf(hersheyDir + "/rowmans.jhf"), ReadJhf(hersheyDir + "/greeks.jhf"));
  const std::map<int, PixelSize> pixelSizes = ReadPixelGlyphs(smallGlyphs);
  if (pixelSizes.size() != 2 || !pixelSizes.count(4) || !pixelSizes.count(5)) {
    Fail(smallGlyphs + ": sizes 4 and 5 expected");
  }

  std::ostringstream os;
  os << "// Generated by fontgen from the console, Hershey and hand-drawn fonts; do not edit.\n"
        "#include \"platform/fonts.h\"\n\nnamespace chorvox {\n\n";
  EmitBitmaps(os, "kGlyphs8x16", 16, vga16);
  EmitBitmaps(os, "kGlyphs8x8", 8, vga8);
  EmitStrokeFont(os, "Regular", regular);
  EmitStrokeFont(os, "Small", small);
  EmitStrokeFont(os, "Small4", PixelFont(small, pixelSizes.at(4), 4));
  EmitStrokeFont(os, "Small5", PixelFont(small, pixelSizes.at(5), 5));
  os << "}  // namespace chorvox\n";

  std::ofstream out(output);
  out << os.str();
  out.close();
  if (!out) Fail("cannot write " + output);
  return 0;
}
