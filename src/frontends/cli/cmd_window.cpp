// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/cli/commands.h"
#include "frontends/cli/work_dir.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/realtime_device.h"
#include "platform/window_host.h"
#include "program/program.h"

namespace chorvox::cli {
namespace {

namespace fs = std::filesystem;

// The window's module of this process's own binary, as installed or in the build folder.
fs::path OwnWindowModule() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return WindowModulePath(ec ? fs::path("chorvox") : self, CHORVOX_MODULE_FROM_BINDIR);
}

// The window in the working directory, whose files are named as `shown`/name: an earlier
// version's unchanged files brought up to date, and the directory checked before any window
// opens.
int StartWindow(const fs::path& shown, const fs::path& shipped) {
  for (const std::string& name : ReplaceEarlierShippedFiles(shipped)) {
    std::cerr << "chorvox: " << (shown / name).string()
              << ": an earlier version's file, never changed, is replaced by this version's\n";
  }
  CheckWorkDir(shown);
  // The window's application id on Wayland, so the desktop pairs it with its menu entry.
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", CHORVOX_APP_ID, 0);
  return RunProgramInWindow();
}

}  // namespace

int RunProgramInWindow() {
  return RunProgramInWindow(OwnWindowModule());
}

int RunProgramInWindow(const fs::path& module) {
  std::unique_ptr<WindowHost> host;
  try {
    host = OpenWindowHost(module);
  } catch (const DisplayUnavailable& e) {
    std::cerr << "chorvox: cannot open a window: " << e.what()
              << "; use `chorvox headless` to run without a display\n";
    return 1;
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    return e.errorNumber();
  }
  RealTimeDevice device(*host);
  try {
    Platform p(device);
    host->SetScreens(&p.text, &p.gfx);
    const int code = RunProgram(p);
    host->SetScreens(nullptr, nullptr);
    return code;
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

void RegisterWindowCommand(CLI::App& app, int& exitCode) {
  auto workdir = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "window",
      "Run the interactive program in a desktop window, in the per-user directory "
      "($XDG_DATA_HOME/chorvox, else ~/.local/share/chorvox) or in --workdir");
  cmd->add_option("--workdir", *workdir,
                  "Working directory instead of the per-user one; made if new, and given "
                  "the shipped TIERE.DAT and CHORVOX.HLP where it lacks them")
      ->type_name("DIR");
  cmd->callback([workdir, &exitCode] {
    // The interactive program ends like Quit on SIGTERM, after a write of its own under way.
    KeepUsualSignals();
    exitCode = RunGuarded([&] {
      const bool perUser = workdir->empty();
      const fs::path dir = perUser ? UserWorkDir() : fs::path(*workdir);
      const fs::path shipped = ShippedDataDir();
      EnterWorkDir(dir, shipped, perUser ? WorkDirKind::kPerUser : WorkDirKind::kGiven);
      return StartWindow(dir, shipped);
    });
  });
}

int RunProgramInStartDirectory() {
  return RunGuarded([] {
    const fs::path shipped = ShippedDataDir();
    if (!HoldsNoShippedFile()) return StartWindow({}, shipped);
    // Started from a desktop or a home directory, say: the program's own directory instead.
    const fs::path dir = UserWorkDir();
    std::cerr << "chorvox: no TIERE.DAT or CHORVOX.HLP here: working in " << dir.string() << "\n";
    EnterWorkDir(dir, shipped, WorkDirKind::kPerUser);
    return StartWindow(dir, shipped);
  });
}

}  // namespace chorvox::cli
