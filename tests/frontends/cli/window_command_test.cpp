// SPDX-License-Identifier: MIT
// `chorvox window` and plain `chorvox` from the command line, without a display: which
// directory they fill (from the build folder's shipped files) or refuse at start, and their
// one-line refusals and errors; the window's module, which only the window loads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
// Looked for as text in the loader's reports and as a file, either beside the binary or in
// `../lib/chorvox`.
constexpr const char* kWindowModule = "chorvox-sdl.so";

void ExpectShippedFilesIn(const fs::path& dir) {
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    EXPECT_EQ(ReadFile(dir / name), ReadFile(fs::path(CHORVOX_RUN_DIR) / name)) << dir / name;
  }
}

class WindowCommandTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so each has its own directory. Made with
  // `false`, it starts without the data files: tests that need them copy them in, and
  // `fs::copy_file` would throw if they were already there.
  testing::ScratchDir dir_{false};
};

TEST_F(WindowCommandTest, FillsThePerUserOrTheGivenDirectory) {
  struct Case {
    std::string environment, arguments;
    fs::path filled;
  };
  const fs::path here = dir_.path();
  // The cases show the order of precedence: HOME's `.local/share` without XDG_DATA_HOME, then
  // XDG_DATA_HOME over HOME, then `--workdir` over the per-user place. `environment` follows the
  // options in `kNoDisplay`, so a `-u` has to stand before the first assignment, where `env` stops
  // reading options.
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
    // Code 1 is the window that could not open. The files are expected all the same, since filling
    // the directory comes before that.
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
  // `afile` is a regular file, so a path through it such as `afile/sub` fails with ENOTDIR, which
  // is 20.
  testing::WriteFile("afile", "x");
  struct Case {
    const char* arguments;
    int exitCode;
    // Null where the exact wording is left open; the exit code and the single line are still
    // checked.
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
  // A refused directory must not be partly filled either.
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
  // With neither file the program moves to the per-user directory and says so; with both it stays
  // where it is. With just one it stops and names the other, and the 2 is then ENOENT.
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
    // Clears what the previous case left; a per-user directory already filled would make the next
    // check pass for nothing.
    fs::remove_all(here / "home");
    fs::remove_all(here / "start");
    fs::create_directories(here / "start");
    // One byte of content is enough here, because the checks before the window ask only whether
    // the files are there.
    for (const std::string& name : c.files) testing::WriteFile(here / "start" / name, "x");
    fs::current_path(here / "start");
    const BinaryRun run = RunBinary("", environment);
    // Goes back before the next pass deletes `start`, which must not be the current directory by
    // then.
    fs::current_path(here);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    // `substr` throws when its start lies past the end, so the start is capped at the length of
    // the output. If stderr is shorter than the expected text, `rest` is empty and the comparison
    // above reports the failure.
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
  // The result is put in front of a command, hence the space at its end. `--clear-groups` drops
  // root's supplementary groups, which could otherwise still grant access.
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

TEST_F(WindowCommandTest, AFolderWithoutWritePermissionIsRefusedAtStart) {
  const fs::path here = dir_.path();
  const std::string as = AsUnprivilegedUser();
  ::chmod(here.c_str(), 0755);
  // A trial run: if the other user cannot start even `--version`, the cases below would fail for
  // reasons unrelated to the folder. The scratch directory was opened to 0755 first so that this
  // user can enter it.
  if (!as.empty() && RunBinary("--version", as).exitCode != 0) {
    GTEST_SKIP() << "the binary cannot be run as user 65534 here (a folder on its path closed "
                    "to other users?)";
  }
  const fs::path shared = here / "class";
  fs::create_directories(shared);
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    // Both files are copied while the folder is still writable. They have to be there so that
    // plain `chorvox` works in this folder and does not turn to the per-user one.
    fs::copy_file(fs::path(CHORVOX_RUN_DIR) / name, shared / name);
  }
  ::chmod(shared.c_str(), 0555);
  struct Case {
    std::string arguments;
    fs::path startIn;
    std::string err;
  };
  // The message gives the folder as the user did: relative, absolute, or not at all when started
  // inside it. Mode 0555 still allows entering and reading, so creating a file is the step that
  // fails.
  for (const Case& c : {
           Case{"window --workdir class", here,
                "chorvox: class/SCHIRM.TMP: Permission denied (error 13)\n"},
           Case{"window --workdir " + shared.string(), "/",
                "chorvox: " + shared.string() + "/SCHIRM.TMP: Permission denied (error 13)\n"},
           Case{"", shared, "chorvox: SCHIRM.TMP: Permission denied (error 13)\n"},
       }) {
    SCOPED_TRACE(c.arguments);
    fs::current_path(c.startIn);
    // The wrappers nest from left to right: `setpriv` starts `env`, and `env` starts the binary.
    const BinaryRun run = RunBinary(c.arguments, as + kNoDisplay);
    fs::current_path(here);
    EXPECT_EQ(run.exitCode, 13);
    EXPECT_EQ(run.err, c.err);
  }
  ::chmod(shared.c_str(), 0755);
  // Still just the two copied files, so the failed attempt left nothing. Write permission is
  // restored before this, as an ordinary user could not delete the folder's contents without it.
  EXPECT_EQ(
      static_cast<size_t>(std::distance(fs::directory_iterator(shared), fs::directory_iterator())),
      2u);
}

// The shared objects a run of the binary loaded, as the dynamic loader reports them.
std::string LoadedLibraries(const std::string& arguments, const std::string& environment) {
  // The loader adds a dot and the process id to this name, giving files such as `loader.1234`.
  // Wrapper programs such as `timeout` inherit the variables and write reports too, so there can
  // be several.
  const fs::path log = fs::current_path() / "loader";
  // The exit code is ignored because the run with the window is cut short on purpose.
  RunBinary(arguments, "LD_DEBUG=files LD_DEBUG_OUTPUT=" + log.string() + " " + environment);
  std::string files;
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
    files += ReadFile(entry.path());
    // Removed once read, so the next call collects only its own reports.
    fs::remove(entry.path());
  }
  return files;
}

TEST_F(WindowCommandTest, BatchCommandsMapNoWindowLibraryTheWindowDoes) {
  fs::copy_file(fs::path(CHORVOX_TEST_DATA_DIR) / "TIERE.DAT", "TIERE.DAT");
  for (const char* batch : {"--help", "sweep --a 1 --b 2 --steps 50 -o sweep.json",
                            "render --screen pcm --a 1 --b 2 -o pcm.png", "headless --keys Q",
                            "simulate --a 1 --b 2 --steps 100 -o sim.json"}) {
    const std::string loaded = LoadedLibraries(batch, "");
    // Guards the two checks after it: in an empty report nothing would be found and both would
    // pass.
    EXPECT_NE(loaded.find("file=libc.so.6"), std::string::npos) << batch << ": no loader report";
    EXPECT_EQ(loaded.find("SDL"), std::string::npos) << batch;
    EXPECT_EQ(loaded.find(kWindowModule), std::string::npos) << batch;
  }
  // The window on SDL's invisible drivers, ended after a moment as when its window is closed.
  const std::string window = LoadedLibraries("window --workdir w",
                                             "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                             "SDL_RENDER_DRIVER=software timeout -s TERM 2");
  // Also shows that these names do turn up in a report when the module is loaded, which gives
  // their absence above its meaning.
  EXPECT_NE(window.find(kWindowModule), std::string::npos);
  EXPECT_NE(window.find("libSDL2"), std::string::npos);
}

// Runs `binary` without a display, with a home of the test's own; its exit code, its
// standard error in `err`.
int RunWithoutDisplay(const fs::path& binary, const std::string& arguments, std::string& err) {
  std::string command = kNoDisplay;
  command.append(" -u XDG_DATA_HOME HOME=").append((fs::current_path() / "home").string());
  // The quotes keep a path with spaces together as one word in the shell.
  command.append(" '").append(binary.string()).append("' ").append(arguments);
  command.append(" </dev/null >out 2>err");
  const int status = std::system(command.c_str());
  err = ReadFile("err");
  // `std::system` returns a wait status and not the exit code itself: an exit with 2 arrives as
  // 512 on Linux. A run that did not exit normally gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WindowCommandTest, AMissingOrBrokenWindowModuleIsOneLineWithItsErrorNumber) {
  // The program alone in a folder, without the module beside it or installed with it,
  // started where the data files are.
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    fs::copy_file(fs::path(CHORVOX_RUN_DIR) / name, name);
  }
  fs::create_directories("alone");
  fs::copy_file(CHORVOX_BINARY, "alone/chorvox");
  // Made absolute with symbolic links resolved, because the expected messages below are built from
  // this path.
  const fs::path binary = fs::canonical("alone/chorvox");
  // For `/t/alone/chorvox` this gives `/t/lib/chorvox/chorvox-sdl.so`. `lexically_normal` works on
  // the text alone, so it does not matter that this folder does not exist.
  const fs::path installed =
      (binary.parent_path() / "../lib/chorvox" / kWindowModule).lexically_normal();
  std::string err;
  for (const char* arguments : {"window --workdir .", ""}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunWithoutDisplay(binary, arguments, err), ENOENT);
    std::string expected = "chorvox: ";
    expected.append(installed.string()).append(": No such file or directory (error 2)\n");
    // With the module in neither place, the message names the installed path and not the one
    // beside the binary.
    EXPECT_EQ(err, expected);
  }
  // Something that is no module where the module should be.
  const fs::path broken = binary.parent_path() / kWindowModule;
  testing::WriteFile(broken, "not a module");
  const int code = RunWithoutDisplay(binary, "", err);
  // Which error a file that is no module gives is left open. It has to differ from 1, a window
  // that did not open, and from 2, a missing file or a refusal, and the message must carry the
  // same number.
  EXPECT_GT(code, 2);
  EXPECT_EQ(CountLines(err), 1) << err;
  std::string named = "chorvox: ";
  named.append(broken.string()).append(": ");
  EXPECT_EQ(err.rfind(named, 0), 0u) << err;
  EXPECT_NE(err.find("(error " + std::to_string(code) + ")\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace chorvox
