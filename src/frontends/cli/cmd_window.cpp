// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/cli/commands.h"
#include "frontends/cli/work_dir.h"
#include "frontends/sdl/sdl_device.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "program/program.h"

namespace chorvox::cli {

int RunProgramInWindow() {
  std::unique_ptr<SdlDevice> device;
  try {
    device = std::make_unique<SdlDevice>();
  } catch (const DisplayUnavailable& e) {
    std::cerr << "chorvox: cannot open a window: " << e.what()
              << "; use `chorvox headless` to run without a display\n";
    return 1;
  }
  try {
    Platform p(*device);
    return RunProgram(p);
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const IoError& e) {
    std::cerr << DescribeIoError(e) << "\n";
    return e.errorNumber();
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
      EnterWorkDir(perUser ? UserWorkDir() : std::filesystem::path(*workdir), ShippedDataDir(),
                   perUser ? WorkDirKind::kPerUser : WorkDirKind::kGiven);
      // The window's application id on Wayland, so the desktop pairs it with its menu entry.
      ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", CHORVOX_APP_ID, 0);
      return RunProgramInWindow();
    });
  });
}

}  // namespace chorvox::cli
