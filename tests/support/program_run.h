// SPDX-License-Identifier: MIT
#pragma once
// Running the whole interactive program on the headless device (in a ScratchDir).
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless_device.h"
#include "platform/platform.h"
#include "program/program.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {

struct ProgramRun {
  std::unique_ptr<HeadlessDevice> device;
  std::unique_ptr<Platform> platform;
  int exitCode = -1;         // the program's exit code when it ended by itself
  bool scriptEnded = false;  // the key script was used up first
};

// Runs the program from its start screen with the given key tokens (see ParseKeyScript).
inline ProgramRun RunKeys(const std::string& keys) {
  ProgramRun run;
  run.device = std::make_unique<HeadlessDevice>(ParseKeyScript(keys));
  run.platform = std::make_unique<Platform>(*run.device);
  try {
    run.exitCode = RunProgram(*run.platform);
  } catch (const ScriptEnded&) {
    run.scriptEnded = true;
  }
  return run;
}

}  // namespace chorvox::testing
