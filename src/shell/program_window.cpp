/*
 * Opens the SDL window, runs the program in it and turns the exceptions that end a run into an
 * exit code: 1 without a display, the code carried by ProgramExit, or the number of an IoError.
 */
#include <iostream>
#include <memory>

#include "platform/errors.h"
#include "platform/sdl_device.h"
#include "shell/program.h"

namespace chorvox {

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

}  // namespace chorvox
