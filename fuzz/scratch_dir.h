// SPDX-License-Identifier: MIT
#pragma once
// A fuzz target's scratch working directory: made once per process, removed when the process
// ends, and entered for each input, after which the fuzzer's own working directory (which
// holds its corpus paths) is entered again.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace chorvox::fuzzing {

class ProcessScratchDir {
 public:
  explicit ProcessScratchDir(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) abort();
    path_ = name;
  }
  ~ProcessScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ProcessScratchDir(const ProcessScratchDir&) = delete;
  ProcessScratchDir& operator=(const ProcessScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class DirectoryVisit {
 public:
  explicit DirectoryVisit(const std::string& dir) {
    home_ = open(".", O_RDONLY | O_DIRECTORY);
    if (home_ < 0 || chdir(dir.c_str()) != 0) abort();
  }
  ~DirectoryVisit() {
    if (fchdir(home_) != 0) abort();
    close(home_);
  }
  DirectoryVisit(const DirectoryVisit&) = delete;
  DirectoryVisit& operator=(const DirectoryVisit&) = delete;

 private:
  int home_ = -1;
};

}  // namespace chorvox::fuzzing
