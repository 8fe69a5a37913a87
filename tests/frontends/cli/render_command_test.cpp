// SPDX-License-Identifier: MIT
// `chorvox render` as users call it: argument checks, exit codes and the image it writes.
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

struct Outcome {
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
    EXPECT_EQ(o.err.rfind("chorvox: ", 0), 0u) << args << "\n" << o.err;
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
    const std::string args = std::string("--screen ") + screen + " --a 1 --b 4";
    Outcome o = Render(args + " -o one.png");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    RgbImage one, two;
    ASSERT_TRUE(ReadPng("one.png", one));
    EXPECT_EQ(one.width, 640);
    EXPECT_EQ(one.height, 480);
    EXPECT_TRUE(one.rgb == golden.rgb);

    o = Render(args + " --animals ./TIERE.DAT --scale 2 -o two.png");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_TRUE(ReadPng("two.png", two));
    ASSERT_EQ(two.width, 1280);
    ASSERT_EQ(two.height, 960);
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
  EXPECT_EQ(o.exitCode, ENOENT);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("missing.dat"), std::string::npos) << o.err;
  o = Render("--screen bifurcation-phase --a periodic --b 2 -o x.png");
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_FALSE(std::filesystem::exists("x.png"));
  // A bare periodic B is what the bifurcation screens take.
  o = Render("--screen bifurcation-cycle --a 1 --b periodic --steps 50 -o x.png");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists("x.png"));
}

TEST(RenderCommand, UnwritableOutputEndsWithTheSystemErrorNumber) {
  ScratchDir dir;
  std::filesystem::create_directory("taken.png");
  const Outcome o = Render("--screen pcm --a periodic:2000 --b periodic:3000 -o taken.png");
  EXPECT_EQ(o.exitCode, EISDIR);
  EXPECT_EQ(Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("taken.png"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists("taken.png.part"));
  EXPECT_TRUE(std::filesystem::is_directory("taken.png"));
}

}  // namespace
}  // namespace chorvox::testing
