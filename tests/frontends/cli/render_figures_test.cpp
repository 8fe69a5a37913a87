// SPDX-License-Identifier: MIT
// `chorvox render` as SVG and PDF: for every screen the figures, rasterised by rsvg-convert
// and pdftoppm, show what the PNG shows; every text is text; the print theme is on paper.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "frontends/cli/cmd_render.h"
#include "platform/cp437.h"
#include "platform/drawing_record.h"
#include "platform/headless_device.h"
#include "platform/theme.h"
#include "support/figure_check.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

struct ScreenCase {
  const char* name;
  const char* args;
};
void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

// Every screen `render` draws, the bifurcation cursor's two views among them.
constexpr ScreenCase kScreens[] = {
    {"pcm", "--screen pcm --a 1 --b 4"},
    {"prc", "--screen prc --a 1 --b periodic:3000"},
    {"bifurcation-phase", "--screen bifurcation-phase --a 1 --b 2 --steps 100"},
    {"bifurcation-cycle", "--screen bifurcation-cycle --a 1 --b 4 --steps 100"},
    {"bifurcation-a-pcm",
     "--screen bifurcation-a --a 1 --b 2 --steps 100 --cursor 90 --select --view pcm"},
    {"bifurcation-b-poincare",
     "--screen bifurcation-b --a 1 --b 2 --steps 100 --cursor 60 --select --view poincare"},
    {"simulation1",
     "--screen simulation1 --a 9 --b 14 --sim-steps 4000 --coupling-on-at 400 "
     "--coupling-off-at 3000"},
    {"simulation2", "--screen simulation2 --a 9 --b 14 --sim-steps 3000 --coupling-on-at 400"},
    {"simulation3", "--screen simulation3 --a 9 --b 14 --sim-steps 3000 --coupling-on-at 400"},
};

// The request the command line makes, for drawing the same screen here.
cli::RenderRequest RequestOf(const std::string& args) {
  std::vector<std::string> words;
  std::istringstream in(args);
  for (std::string w; in >> w;) words.push_back(w);
  cli::RenderRequest r;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    const auto next = [&] { return words.at(++k); };
    if (w == "--screen")
      r.screen = next();
    else if (w == "--a")
      r.a = next();
    else if (w == "--b")
      r.b = next();
    else if (w == "--steps")
      r.steps = next();
    else if (w == "--cursor")
      r.cursor = next();
    else if (w == "--select")
      r.select = true;
    else if (w == "--view")
      r.view = next();
    else if (w == "--sim-steps")
      r.simSteps = next();
    else if (w == "--coupling-on-at")
      r.couplingOnAt.push_back(next());
    else if (w == "--coupling-off-at")
      r.couplingOffAt.push_back(next());
  }
  return r;
}

// The screen drawn here, recorded or not.
void DrawScreen(Platform& p, const std::string& args, DrawingRecord* record) {
  if (record) p.gfx.StartRecording(*record);
  try {
    cli::DrawRequestedScreen(p, RequestOf(args));
  } catch (const ScriptEnded&) {
  }
  p.gfx.StopRecording();
}

// The texts the screen shows: drawn, with some pixel of theirs still on the screen.
std::vector<std::string> ShownTexts(const std::string& args) {
  HeadlessDevice device;
  Platform p(device);
  DrawingRecord record;
  DrawScreen(p, args, &record);
  std::vector<std::string> texts;
  for (const DrawOp& op : record.Visible()) {
    if (op.kind == DrawKind::kText) texts.push_back(Utf8FromCp437(op.text.cp437));
  }
  return texts;
}

// Renders the screen of `args` as FILE.png, FILE.svg and FILE.pdf in the current directory.
void RenderAll(const std::string& args, const std::string& file) {
  for (const char* ext : {"png", "svg", "pdf"}) {
    const BinaryRun run = RunBinary("render " + args + " -o " + file + "." + ext);
    ASSERT_EQ(run.exitCode, 0) << ext << ": " << run.err;
  }
}

bool SameRgb(const uint8_t* p, const Rgb& c) {
  return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

class EveryScreenFigure : public ::testing::TestWithParam<ScreenCase> {};

// In both themes: the rasters cover the PNG's drawing outside the texts and add nothing of
// their own, every text element lies on text of its colour in the PNG, and the files are
// what readers expect of them (one page, fonts embedded; a viewBox, a title, a description).
TEST_P(EveryScreenFigure, CoversThePngAndSetsItsTextsAsText) {
  ScratchDir dir;
  const ScreenCase& c = GetParam();
  for (const char* theme : {"screen", "print"}) {
    SCOPED_TRACE(theme);
    ASSERT_NO_FATAL_FAILURE(RenderAll(std::string(c.args) + " --theme " + theme, theme));
    RgbImage png;
    ASSERT_TRUE(ReadPng(std::string(theme) + ".png", png));
    const std::string svg = ReadFile(std::string(theme) + ".svg");
    const std::vector<FigureText> texts = SvgTexts(svg);
    ASSERT_FALSE(texts.empty());
    const Rgb background = ThemeColour(*ThemeNamed(theme), 0, ColourRole::kPaper);
    for (const std::string ext : {".svg", ".pdf"}) {
      SCOPED_TRACE(ext);
      const RgbImage raster = RasterOfFigure(theme + ext);  // empty: not a valid file
      ASSERT_EQ(raster.width, 640);
      ASSERT_EQ(raster.height, 480);
      const Coverage cover = CompareCoverage(png, raster, texts, background);
      EXPECT_LE(cover.MissingShare(), 0.03);
      EXPECT_LE(cover.WorstColourShare(), 0.03);
      EXPECT_LE(cover.StrayShare(), 0.03);
    }
    for (const FigureText& t : texts) {
      bool onText = false;
      for (int y = std::max(0, int(t.y1) - 1); y <= std::min(479, int(t.y2) + 1); ++y)
        for (int x = std::max(0, int(t.x1) - 1); x <= std::min(639, int(t.x2) + 1); ++x)
          onText = onText || SameRgb(&png.rgb[(size_t(y) * 640 + x) * 3], t.fill);
      EXPECT_TRUE(onText) << "'" << t.utf8 << "' lies on no text of its colour";
    }
    EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
    EXPECT_NE(svg.find("<title>"), std::string::npos);
    EXPECT_NE(svg.find("<desc>Made by chorvox render --screen"), std::string::npos);
    const std::string info = CommandOutput(std::string("pdfinfo ") + theme + ".pdf");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         Made by chorvox render"), std::string::npos) << info;
    std::istringstream fonts(CommandOutput(std::string("pdffonts ") + theme + ".pdf"));
    int fontRows = 0;
    for (std::string line; std::getline(fonts, line);) {
      if (line.find("TrueType") == std::string::npos) continue;
      ++fontRows;
      EXPECT_NE(line.find(" yes yes "), std::string::npos) << "not embedded as a subset: " << line;
    }
    EXPECT_GT(fontRows, 0);
  }
}

// Every text the PNG shows is a text element of the SVG and comes out of the PDF as text.
TEST_P(EveryScreenFigure, EveryTextShownIsTextOfBothFigures) {
  ScratchDir dir;
  const ScreenCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(RenderAll(c.args, "figure"));
  std::multiset<std::string> elements;
  for (const FigureText& t : SvgTexts(ReadFile("figure.svg"))) elements.insert(t.utf8);
  const std::string pdfText = WithoutBlanks(CommandOutput("pdftotext figure.pdf -"));
  const std::vector<std::string> shown = ShownTexts(c.args);
  ASSERT_FALSE(shown.empty());
  for (const std::string& text : shown) {
    EXPECT_EQ(elements.count(text),
              static_cast<size_t>(std::count(shown.begin(), shown.end(), text)))
        << "'" << text << "'";
    EXPECT_NE(pdfText.find(WithoutBlanks(text)), std::string::npos)
        << "'" << text << "' is not in the PDF's text";
  }
  EXPECT_EQ(elements.size(), shown.size());
}

TEST_P(EveryScreenFigure, RecordingKeepsEveryPixel) {
  ScratchDir dir;
  HeadlessDevice plainDevice, recordedDevice;
  Platform plain(plainDevice), recorded(recordedDevice);
  DrawingRecord record;
  DrawScreen(plain, GetParam().args, nullptr);
  DrawScreen(recorded, GetParam().args, &record);
  EXPECT_TRUE(plain.gfx.Pixels() == recorded.gfx.Pixels());
  EXPECT_FALSE(record.Visible().empty());
}

// The print theme puts the screen on white paper: what is blue or black there is white (but
// for black text), and no pixel of the screen's blue is left in any of the three files. The
// screen theme is the PNG without a theme, byte for byte.
TEST_P(EveryScreenFigure, PrintThemeIsOnPaper) {
  ScratchDir dir;
  const ScreenCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(RenderAll(std::string(c.args) + " --theme print", "print"));
  ASSERT_EQ(RunBinary(std::string("render ") + c.args + " -o plain.png").exitCode, 0);
  ASSERT_EQ(RunBinary(std::string("render ") + c.args + " --theme screen -o screen.png").exitCode,
            0);
  EXPECT_TRUE(ReadFile("plain.png") == ReadFile("screen.png"));
  RgbImage screen, print;
  ASSERT_TRUE(ReadPng("screen.png", screen));
  ASSERT_TRUE(ReadPng("print.png", print));
  const std::vector<FigureText> texts = SvgTexts(ReadFile("print.svg"));
  const Rgb white{255, 255, 255};
  int wrong = 0, blueLeft = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t* s = &screen.rgb[(size_t(y) * 640 + x) * 3];
      const uint8_t* p = &print.rgb[(size_t(y) * 640 + x) * 3];
      bool inText = false;
      for (const FigureText& t : texts)
        inText = inText || (x >= t.x1 - 2 && x <= t.x2 + 2 && y >= t.y1 - 2 && y <= t.y2 + 2);
      if (SameRgb(s, PaletteColor(1)) || (SameRgb(s, PaletteColor(0)) && !inText))
        wrong += !SameRgb(p, white);
      blueLeft += SameRgb(p, PaletteColor(1));
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(blueLeft, 0);
  for (const char* figure : {"print.svg", "print.pdf"}) {
    const RgbImage raster = RasterOfFigure(figure);
    ASSERT_EQ(raster.width, 640) << figure;
    EXPECT_TRUE(SameRgb(&raster.rgb[(100 * 640 + 5) * 3], white)) << figure;
    int left = 0;
    for (size_t k = 0; k < raster.rgb.size(); k += 3)
      left += SameRgb(&raster.rgb[k], PaletteColor(1));
    EXPECT_EQ(left, 0) << figure;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreenFigure, ::testing::ValuesIn(kScreens),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace chorvox::testing
