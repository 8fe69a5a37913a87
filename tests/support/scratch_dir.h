// SPDX-License-Identifier: MIT
#pragma once
// A scratch working directory for a test, with copies of the tests' data files.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace chorvox::testing {

// A fresh temporary directory made the working directory for the object's lifetime; it
// receives copies of the tests' TIERE.DAT and the shipped CHORVOX.HLP when asked (and throws,
// failing the test, when the build has not made them).
class ScratchDir {
 public:
  explicit ScratchDir(bool withData = true) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/chorvox-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    if (withData) {
      try {
        fs::copy_file(fs::path(CHORVOX_TEST_DATA_DIR) / "TIERE.DAT", path_ / "TIERE.DAT");
        fs::copy_file(fs::path(CHORVOX_RUN_DIR) / "CHORVOX.HLP", path_ / "CHORVOX.HLP");
      } catch (...) {
        std::error_code ec;
        fs::remove_all(path_, ec);
        throw;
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

}  // namespace chorvox::testing
