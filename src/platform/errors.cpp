// SPDX-License-Identifier: MIT
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

#include "platform/outside_text.h"

namespace chorvox {

IoError::IoError(std::string file, int errorNumber, std::string detail)
    : std::runtime_error(file + ": " + (detail.empty() ? std::strerror(errorNumber) : detail)),
      file_(std::move(file)),
      errorNumber_(errorNumber),
      detail_(std::move(detail)) {}

std::string DescribeIoError(const IoError& e) {
  const std::string what = e.detail().empty() ? std::strerror(e.errorNumber()) : e.detail();
  // The file's name comes from outside: no byte of it may act on the terminal.
  return "chorvox: " + Printable(e.file()) + ": " + Printable(what) + " (error " +
         std::to_string(e.errorNumber()) + ")";
}

void ThrowIoError(const std::string& file) {
  ThrowIoError(file, errno != 0 ? errno : EIO);
}

void ThrowIoError(const std::string& file, int errorNumber) {
  throw IoError(file, errorNumber);
}

}  // namespace chorvox
