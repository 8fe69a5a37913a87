// SPDX-License-Identifier: MIT
// `chorvox window` from the command line, without a display: which directory it fills (from
// the build folder's shipped files), and its one-line refusals and errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using testing::BinaryRun;
using testing::CountLines;
using testing::ReadFile;
using testing::RunBinary;

// No display, so the window itself never opens: the directory is prepared first.
constexpr const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

void ExpectShippedFilesIn(const fs::path& dir) {
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    EXPECT_EQ(ReadFile(dir / name), ReadFile(fs::path(CHORVOX_RUN_DIR) / name)) << dir / name;
  }
}

class WindowCommandTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_{false};
};

TEST_F(WindowCommandTest, FillsThePerUserOrTheGivenDirectory) {
  struct Case {
    std::string environment, arguments;
    fs::path filled;
  };
  const fs::path here = dir_.path();
  for (const Case& c : {
           Case{"-u XDG_DATA_HOME HOME=" + here.string() + "/home", "window",
                here / "home/.local/share/chorvox"},
           Case{"HOME=" + here.string() + "/home XDG_DATA_HOME=" + here.string() + "/data",
                "window", here / "data/chorvox"},
           Case{"-u XDG_DATA_HOME HOME=" + here.string() + "/home", "window --workdir new/dir",
                here / "new/dir"},
       }) {
    SCOPED_TRACE(c.arguments);
    const BinaryRun run = RunBinary(c.arguments, std::string(kNoDisplay) + " " + c.environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("cannot open a window"), std::string::npos) << run.err;
    ExpectShippedFilesIn(c.filled);
  }
  // Nothing else was made: the --workdir run left the home directory alone.
  EXPECT_FALSE(fs::exists(here / "home/.local/share/chorvox/new"));
}

TEST_F(WindowCommandTest, RefusalsAndFileErrorsAreOneLine) {
  fs::create_directories("papers");
  testing::WriteFile("papers/thesis.tex", "x");
  testing::WriteFile("afile", "x");
  struct Case {
    const char* arguments;
    int exitCode;
    const char* message;
  };
  for (const Case& c : {
           Case{"window --workdir papers", 2,
                "chorvox: papers: not filled with the shipped files: it holds other files and "
                "none of CHORVOX's (choose a new or empty directory)\n"},
           Case{"window --workdir afile/sub", 20,
                "chorvox: afile/sub: Not a directory (error 20)\n"},
           Case{"window --workdir", 2, nullptr},
       }) {
    SCOPED_TRACE(c.arguments);
    const BinaryRun run = RunBinary(c.arguments, kNoDisplay);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    if (c.message != nullptr) {
      EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists("papers/TIERE.DAT"));
}

}  // namespace
}  // namespace chorvox
