#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace chorvox {

IoError::IoError(std::string file, int errorNumber)
    : std::runtime_error(file + ": " + std::strerror(errorNumber)),
      file_(std::move(file)),
      errorNumber_(errorNumber) {}

std::string DescribeIoError(const IoError& e) {
  return "chorvox: " + e.file() + ": " + std::strerror(e.errorNumber()) + " (error " +
         std::to_string(e.errorNumber()) + ")";
}

void ThrowIoError(const std::string& file) { ThrowIoError(file, errno != 0 ? errno : EIO); }

void ThrowIoError(const std::string& file, int errorNumber) { throw IoError(file, errorNumber); }

}  // namespace chorvox
