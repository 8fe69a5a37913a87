// SPDX-License-Identifier: MIT
#pragma once
// Running the chorvox binary from a test, and the small file chores around it.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace chorvox::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

struct BinaryRun {
  int exitCode = -1;  // -1 when the program did not end by itself (a signal)
  std::string out, err;
};

// Runs the binary in the current directory. `arguments` is shell text after the binary,
// `environment` goes before it ("NAME=value ..."); standard input is empty. Standard output
// (unless `stdoutTo` names where it goes instead) and standard error are caught in files
// outside the current directory.
inline BinaryRun RunBinary(const std::string& arguments, const std::string& environment = "",
                           const std::string& stdoutTo = "") {
  char dirTemplate[] = "/tmp/chorvox-run-XXXXXX";
  const std::filesystem::path dir = mkdtemp(dirTemplate);
  const std::string out = stdoutTo.empty() ? (dir / "out").string() : stdoutTo;
  const std::string command = environment + " '" + CHORVOX_BINARY + "' " + arguments +
                              " </dev/null >'" + out + "' 2>'" + (dir / "err").string() + "'";
  BinaryRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(dir / "out");
  run.err = ReadFile(dir / "err");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return run;
}

// The same with every argument quoted for the shell.
inline BinaryRun RunBinaryArgs(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    text += " '";
    for (char c : a) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += "'";
  }
  return RunBinary(text);
}

}  // namespace chorvox::testing
