// SPDX-License-Identifier: MIT
// `chorvox render` as users call it: argument checks, exit codes and the image it writes.
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/figure_check.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

// Runs the built binary through `Render` and judges each run by its exit code, its stderr and the
// files it leaves. Every test first holds a ScratchDir and then uses bare names such as `x.png`,
// so what one test writes does not reach the next. Refusals must give a single line and no file,
// while successful runs are read back and compared with golden pixels, with leading bytes or with
// what `pdfinfo` reports. Where a test needs standard output or its own environment, it calls
// `RunBinary` directly, because `Render` passes neither on.
struct Outcome {
  // Starts at -1, a code no test here expects, so an Outcome that was never filled cannot pass for
  // a success or a refusal.
  int exitCode = -1;
  std::string err;
};

// Runs the binary in the current directory with `args`; stderr is kept.
Outcome Render(const std::string& args) {
  const BinaryRun run = RunBinary("render " + args);
  return {run.exitCode, run.err};
}

int Lines(const std::string& s) {
  return CountLines(s);
}

TEST(RenderCommand, BadArgumentsExitWithOneLine) {
  ScratchDir dir;
  // Each entry spoils one thing in a command that would otherwise be complete. Some sit right at a
  // limit: `--steps 49` is one below the 50 that a later test accepts, and `--min 1.0 --max 1.0`
  // shows that equal bounds are refused like reversed ones. `nan` needs its own case because every
  // ordered comparison with it is false, so a check for "too small or too large" alone would let
  // it pass.
  const char* cases[] = {
      "--screen nope --a 1 --b 2 -o x.png",
      "--a 1 --b 2 -o x.png",
      "--screen pcm --a 1 --b 2",
      "--screen pcm --b 2 -o x.png",
      "--screen pcm --a 1 -o x.png",
      "--screen pcm --a 1 --b 2 -o x.png --scale 9",
      "--screen pcm --a 1 --b 2 -o x.png --scale 0",
      "--screen pcm --a 1 --b 2 -o x.png --scale 2x",
      "--screen pcm --a 1 --b 2 -o x.png --cursor 10",
      "--screen prc --a 1 --b 2 -o x.png --min 0.5",
      "--screen prc --a 1 --b 2 -o x.png --select",
      "--screen pcm --a 1 --b 2 -o x.png --sim-steps 10",
      "--screen bifurcation-phase --a 1 --b 2 -o x.png --min 0.2",
      "--screen bifurcation-phase --a 1 --b 2 -o x.png --max 2.5",
      "--screen bifurcation-phase --a 1 --b 2 -o x.png --min 1.5 --max 1.0",
      "--screen bifurcation-phase --a 1 --b 2 -o x.png --min 1.0 --max 1.0",
      "--screen bifurcation-cycle --a 1 --b 2 -o x.png --min nan",
      "--screen bifurcation-a --a 1 --b 2 -o x.png --steps 49",
      "--screen bifurcation-b --a 1 --b 2 -o x.png --steps 1001",
      "--screen bifurcation-b --a 1 --b 2 -o x.png --cursor 230",
      "--screen bifurcation-b --a 1 --b 2 -o x.png --cursor -1",
      "--screen bifurcation-b --a 1 --b 2 -o x.png --view map",
      "--screen bifurcation-b --a 1 --b 2 -o x.png --coupling-on-at 5",
      "--screen simulation1 --a 1 --b 2 -o x.png --sim-steps -1",
      "--screen simulation2 --a 1 --b 2 -o x.png --coupling-off-at x",
      "--screen pcm --a 1 --b 2 -o x.png --no-such-option",
      "--screen pcm --a 1 --b 2 -o",
  };
  for (const char* args : cases) {
    const Outcome o = Render(args);
    EXPECT_EQ(o.exitCode, 2) << args;
    EXPECT_EQ(Lines(o.err), 1) << args << "\n" << o.err;
    // `rfind` with start position 0 can match only at index 0, so this is a prefix test; a message
    // that has the prefix later on gives npos.
    EXPECT_EQ(o.err.rfind("chorvox: ", 0), 0u) << args << "\n" << o.err;
    // The cases share one output name, so a file left by one case also fails those after it.
    EXPECT_FALSE(std::filesystem::exists("x.png")) << args;
  }
}

// The command draws what the screen shows: records 1 and 4 give the reviewed golden images,
// at scale 2 every screen pixel as a 2 x 2 block.
TEST(RenderCommand, ImagesMatchTheScreensAtEveryScale) {
  ScratchDir dir;
  for (const char* screen : {"pcm", "prc"}) {
    SCOPED_TRACE(screen);
    RgbImage golden;
    ASSERT_TRUE(ReadPng(std::filesystem::path(CHORVOX_SOURCE_DIR) / "tests/screens/golden" /
                            (std::string(screen) + "_1_4.png"),
                        golden));
    // The numbers must stay those in the golden file's name: records 1 and 4 belong to
    // `pcm_1_4.png`.
    const std::string args = std::string("--screen ") + screen + " --a 1 --b 4";
    Outcome o = Render(args + " -o one.png");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    RgbImage one, two;
    ASSERT_TRUE(ReadPng("one.png", one));
    EXPECT_EQ(one.width, 640);
    EXPECT_EQ(one.height, 480);
    EXPECT_TRUE(one.rgb == golden.rgb);

    // `one.png` was drawn without `--animals`, so equal pixels also show that naming the file
    // changes nothing in the picture.
    o = Render(args + " --animals ./TIERE.DAT --scale 2 -o two.png");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_TRUE(ReadPng("two.png", two));
    // These two stop the test on failure because the loop below indexes the pixels with fixed
    // sizes.
    ASSERT_EQ(two.width, 1280);
    ASSERT_EQ(two.height, 960);
    // Counts unequal colour bytes, so a mismatch gives one failure and not thousands. The pixel at
    // x = 3, y = 5 is compared with x = 1, y = 2 of the small image: bytes from (5 * 1280 + 3) * 3
    // = 19209 against bytes from (2 * 640 + 1) * 3 = 3843.
    int differing = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 1280; ++x)
        for (int k = 0; k < 3; ++k)
          differing += two.rgb[(y * 1280 + x) * 3 + k] != one.rgb[((y / 2) * 640 + x / 2) * 3 + k];
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(std::filesystem::exists("two.png.part"));
  }
}

TEST(RenderCommand, UnknownRecordsAndMissingFiles) {
  ScratchDir dir;
  Outcome o = Render("--screen pcm --a 1 --b 99 -o x.png");
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("--b"), std::string::npos) << o.err;
  o = Render("--screen prc --a 1 --b 2 --animals missing.dat -o x.png");
  // ENOENT is 2 on Linux, the same code as a refused argument, so only the file name in the
  // message tells the two apart.
  EXPECT_EQ(o.exitCode, ENOENT);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("missing.dat"), std::string::npos) << o.err;
  o = Render("--screen bifurcation-phase --a periodic --b 2 -o x.png");
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  // Covers the three refusals above and has to come before the next run, which does write `x.png`.
  EXPECT_FALSE(std::filesystem::exists("x.png"));
  // A bare periodic B is what the bifurcation screens take.
  o = Render("--screen bifurcation-cycle --a 1 --b periodic --steps 50 -o x.png");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists("x.png"));
}

TEST(RenderCommand, UnwritableOutputEndsWithTheSystemErrorNumber) {
  ScratchDir dir;
  // A directory under the output's name makes the write fail for root too, whom permission bits
  // would not stop.
  std::filesystem::create_directory("taken.png");
  const Outcome o = Render("--screen pcm --a periodic:2000 --b periodic:3000 -o taken.png");
  EXPECT_EQ(o.exitCode, EISDIR);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("taken.png"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists("taken.png.part"));
  EXPECT_TRUE(std::filesystem::is_directory("taken.png"));
}

// The picture options: each refusal is one line, exit code 2 and no file of any kind.
TEST(RenderCommand, FigureOptionsAreChecked) {
  ScratchDir dir;
  const char* cases[] = {
      "-o x.png --format gif", "-o x.png --format svg", "-o x.SVG --format pdf",
      "-o x.pdf --scale 2",    "-o x.svg --width 100",  "-o x --width 100",
      "-o x.pdf --width 9",    "-o x.pdf --width 2001", "-o x.pdf --width 1e9",
      "-o x.pdf --width wide", "-o x.svg --scale 9",    "-o x.png --theme dark",
      "-o x.svg --theme ''",
  };
  for (const char* c : cases) {
    const Outcome o = Render(std::string("--screen pcm --a 1 --b 2 ") + c);
    EXPECT_EQ(o.exitCode, 2) << c;
    EXPECT_EQ(Lines(o.err), 1) << c << "\n" << o.err;
    // Lists every name the cases write to; `x.svg` and `x.SVG` are two files where the file system
    // heeds case.
    for (const char* f : {"x", "x.png", "x.svg", "x.SVG", "x.pdf"})
      EXPECT_FALSE(std::filesystem::exists(f)) << c << ": " << f;
  }
}

// The format comes from the file name, in any case, or from --format for any other name;
// SVG takes --scale for its size in pixels, PDF --width for its page.
TEST(RenderCommand, FormatsAndSizes) {
  ScratchDir dir;
  struct Case {
    const char* options;
    const char* file;
    const char* starts;
  };
  // `starts` holds the first bytes of each format. In "\x89PNG" the hex escape ends at the P,
  // which is no hex digit.
  const Case cases[] = {
      {"-o a.SVG", "a.SVG", "<?xml"},
      {"-o b.pdf", "b.pdf", "%PDF-"},
      {"-o c --format pdf", "c", "%PDF-"},
      {"-o d.png --theme print", "d.png", "\x89PNG"},
      {"-o e.out --format svg", "e.out", "<?xml"},
      {"-o f.Png --format PNG", "f.Png", "\x89PNG"},
  };
  for (const Case& c : cases) {
    const Outcome o = Render(std::string("--screen prc --a 1 --b 2 ") + c.options);
    ASSERT_EQ(o.exitCode, 0) << c.options << ": " << o.err;
    EXPECT_EQ(ReadFile(c.file).rfind(c.starts, 0), 0u) << c.options;
  }
  ASSERT_EQ(Render("--screen prc --a 1 --b 2 --scale 2 -o big.svg").exitCode, 0);
  // Only the outer size doubles, 640 to 1280 and 480 to 960; the viewBox keeps screen coordinates,
  // so the drawing inside stays the same.
  EXPECT_NE(ReadFile("big.svg").find("width=\"1280px\" height=\"960px\" viewBox=\"0 0 640 480\""),
            std::string::npos);
  ASSERT_EQ(Render("--screen prc --a 1 --b 2 -o default.pdf").exitCode, 0);
  ASSERT_EQ(Render("--screen prc --a 1 --b 2 --width 84.5 -o column.pdf").exitCode, 0);
  // 453.543 points are 160 mm (160 / 25.4 * 72), and the height keeps the screen's 4:3, 120 mm.
  EXPECT_NE(CommandOutput("pdfinfo default.pdf").find("Page size:       453.543 x 340.157 pts"),
            std::string::npos);
  // `--width` counts in millimetres: 84.5 / 25.4 * 72 = 239.528 points, and three quarters of that
  // is 179.646.
  EXPECT_NE(CommandOutput("pdfinfo column.pdf").find("Page size:       239.528 x 179.646 pts"),
            std::string::npos);
  // The same command makes the same file.
  ASSERT_EQ(Render("--screen prc --a 1 --b 2 -o again.pdf").exitCode, 0);
  EXPECT_TRUE(ReadFile("again.pdf") == ReadFile("default.pdf"));
  // The name `-` sends the figure to standard output and has no extension, so `--format` must
  // choose the format.
  const BinaryRun out = RunBinary("render --screen prc --a 1 --b 2 --format svg -o -");
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.out.rfind("<?xml", 0), 0u);
}

// Without the fonts a vector figure is refused before anything is drawn or written, naming the
// file and the package; PNG images need no fonts.
TEST(RenderCommand, MissingFontsAreNamed) {
  ScratchDir dir;
  // The directory exists but is empty, so it is the font file that is missing and not its folder.
  std::filesystem::create_directory("nofonts");
  const std::string env = "CHORVOX_FONT_DIR=" + (dir.path() / "nofonts").string();
  for (const char* file : {"x.svg", "x.pdf"}) {
    const BinaryRun run = RunBinary(std::string("render --screen pcm --a 1 --b 2 -o ") + file, env);
    EXPECT_EQ(run.exitCode, ENOENT) << file;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("DejaVuSans.ttf"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("fonts-dejavu-core"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  EXPECT_EQ(RunBinary("render --screen pcm --a 1 --b 2 -o x.png --theme print", env).exitCode, 0);
}

}  // namespace
}  // namespace chorvox::testing
