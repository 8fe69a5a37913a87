// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/cli/commands.h"
#include "frontends/cli/work_dir.h"
#include "platform/errors.h"
#include "platform/realtime_device.h"
#include "platform/window_host.h"
#include "program/program.h"

namespace chorvox::cli {
namespace {

// The window's module of this process's own binary, as installed or in the build folder.
std::filesystem::path OwnWindowModule() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return WindowModulePath(ec ? std::filesystem::path("chorvox") : self, CHORVOX_MODULE_FROM_BINDIR);
}

}  // namespace

int RunProgramInWindow() {
  return RunProgramInWindow(OwnWindowModule());
}

int RunProgramInWindow(const std::filesystem::path& module) {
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
    exitCode = RunGuarded([&] {
      const bool perUser = workdir->empty();
      EnterWorkDir(perUser ? UserWorkDir() : std::filesystem::path(*workdir), ShippedDataDir(),
                   perUser ? WorkDirKind::kPerUser : WorkDirKind::kGiven);
      // The window's application id on Wayland, so the desktop pairs it with its menu entry.
      ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", CHORVOX_APP_ID, 0);
      return RunProgramInWindow();
    });
  });
}

}  // namespace chorvox::cli
