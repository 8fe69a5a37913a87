#pragma once
// Running the whole interactive program on the headless device inside a scratch working
// directory that holds copies of the shipped data files.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless_device.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace chorvox::testing {

// A fresh temporary directory made the working directory for the object's lifetime; it
// receives copies of TIERE.DAT and CHORVOX.HLP from the build's run directory when asked.
class ScratchDir {
 public:
  explicit ScratchDir(bool withData = true) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/chorvox-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    if (withData) {
      for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
        const fs::path src = fs::path(CHORVOX_RUN_DIR) / name;
        if (fs::exists(src)) fs::copy_file(src, path_ / name);
      }
    }
    fs::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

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
