#pragma once
// Running the chorvox binary from a test: exit code and what it wrote to standard error.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace chorvox::testing {

struct BinaryRun {
  int exitCode = -1;
  std::string err;
};

// `arguments` is shell text after the binary; `environment` goes before it
// ("NAME=value ..."). Standard error is caught in a file of the current directory.
inline BinaryRun RunBinary(const std::string& arguments, const std::string& environment = "") {
  const std::string errFile = "binary-stderr.txt";
  const std::string command = environment + " '" + CHORVOX_BINARY + "' " + arguments +
                              " </dev/null >/dev/null 2>" + errFile;
  BinaryRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  run.err = ss.str();
  std::remove(errFile.c_str());
  return run;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace chorvox::testing
