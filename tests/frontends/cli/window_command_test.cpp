// SPDX-License-Identifier: MIT
// `chorvox window` and plain `chorvox` from the command line, without a display: which
// directory they fill (from the build folder's shipped files) or refuse at start, and their
// one-line refusals and errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

TEST_F(WindowCommandTest, PlainChorvoxWorksHereOrInThePerUserDirectory) {
  const fs::path here = dir_.path();
  const fs::path perUser = here / "home/.local/share/chorvox";
  const std::string environment =
      std::string(kNoDisplay) + " -u XDG_DATA_HOME HOME=" + here.string() + "/home";
  const std::string elsewhere =
      "chorvox: no TIERE.DAT or CHORVOX.HLP here: working in " + perUser.string() + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> files;  // of the folder it is started in
    int exitCode;                    // 1: the checks passed and no window could open
    std::string err;                 // before that line
    bool perUserFilled;
  };
  for (const Case& c : {
           Case{"an empty folder", {}, 1, elsewhere, true},
           Case{"a folder of other files", {"thesis.tex"}, 1, elsewhere, true},
           Case{"both files", {"TIERE.DAT", "CHORVOX.HLP"}, 1, "", false},
           Case{"only the animal file",
                {"TIERE.DAT"},
                2,
                "chorvox: CHORVOX.HLP: No such file or directory (error 2)\n",
                false},
           Case{"only the help file",
                {"CHORVOX.HLP"},
                2,
                "chorvox: TIERE.DAT: No such file or directory (error 2)\n",
                false},
       }) {
    SCOPED_TRACE(c.name);
    fs::remove_all(here / "home");
    fs::remove_all(here / "start");
    fs::create_directories(here / "start");
    for (const std::string& name : c.files) testing::WriteFile(here / "start" / name, "x");
    fs::current_path(here / "start");
    const BinaryRun run = RunBinary("", environment);
    fs::current_path(here);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    const std::string rest = run.err.substr(std::min(c.err.size(), run.err.size()));
    if (c.exitCode == 1) {
      EXPECT_EQ(CountLines(rest), 1) << run.err;
      EXPECT_NE(rest.find("cannot open a window"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(rest, "");
    }
    if (c.perUserFilled) {
      ExpectShippedFilesIn(perUser);
    } else {
      EXPECT_FALSE(fs::exists(here / "home"));
    }
    // The start folder gains nothing, not even a temporary file of the check.
    EXPECT_EQ(static_cast<size_t>(
                  std::distance(fs::directory_iterator(here / "start"), fs::directory_iterator())),
              c.files.size());
  }
}

// Root may write anywhere, so a folder without write permission is tried as another user.
std::string AsUnprivilegedUser() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

TEST_F(WindowCommandTest, AFolderWithoutWritePermissionIsRefusedAtStart) {
  const fs::path here = dir_.path();
  const std::string as = AsUnprivilegedUser();
  ::chmod(here.c_str(), 0755);
  if (!as.empty() && RunBinary("--version", as).exitCode != 0) {
    GTEST_SKIP() << "the binary cannot be run as user 65534 here (a folder on its path closed "
                    "to other users?)";
  }
  const fs::path shared = here / "class";
  fs::create_directories(shared);
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    fs::copy_file(fs::path(CHORVOX_RUN_DIR) / name, shared / name);
  }
  ::chmod(shared.c_str(), 0555);
  struct Case {
    std::string arguments;
    fs::path startIn;
    std::string err;
  };
  for (const Case& c : {
           Case{"window --workdir class", here,
                "chorvox: class/SCHIRM.TMP: Permission denied (error 13)\n"},
           Case{"window --workdir " + shared.string(), "/",
                "chorvox: " + shared.string() + "/SCHIRM.TMP: Permission denied (error 13)\n"},
           Case{"", shared, "chorvox: SCHIRM.TMP: Permission denied (error 13)\n"},
       }) {
    SCOPED_TRACE(c.arguments);
    fs::current_path(c.startIn);
    const BinaryRun run = RunBinary(c.arguments, as + kNoDisplay);
    fs::current_path(here);
    EXPECT_EQ(run.exitCode, 13);
    EXPECT_EQ(run.err, c.err);
  }
  ::chmod(shared.c_str(), 0755);
  EXPECT_EQ(
      static_cast<size_t>(std::distance(fs::directory_iterator(shared), fs::directory_iterator())),
      2u);
}

}  // namespace
}  // namespace chorvox
