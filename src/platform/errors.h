// SPDX-License-Identifier: MIT
#pragma once
// The program's two ways to end early. A failed file operation ends the program with the
// operating system's error number as exit code; closing the window ends it like Quit.
#include <stdexcept>
#include <string>

namespace chorvox {

// Thrown by every file operation that fails; caught where the program ends.
class IoError : public std::runtime_error {
 public:
  IoError(std::string file, int errorNumber, std::string detail = {});
  const std::string& file() const { return file_; }
  int errorNumber() const { return errorNumber_; }
  // What went wrong when it is more than the system's message (may be empty).
  const std::string& detail() const { return detail_; }

 private:
  std::string file_;
  int errorNumber_;
  std::string detail_;
};

// Thrown when the program must end at once with an exit code (the window was closed).
struct ProgramExit {
  int code = 0;
};

// One line for standard error: "chorvox: FILE: system message (error N)", with the detail
// in place of the system's message when there is one; both shown printable.
std::string DescribeIoError(const IoError& e);

// Throws IoError(file, errno) — call right after a failing C library call.
[[noreturn]] void ThrowIoError(const std::string& file);
[[noreturn]] void ThrowIoError(const std::string& file, int errorNumber);

}  // namespace chorvox
