// SPDX-License-Identifier: MIT
#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"

namespace chorvox {

InputFile::InputFile(const std::string& path) : path_(path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) ThrowIoError(path);
  if (::fstat(fd_, &info_) != 0) {
    const int error = errno;
    ::close(fd_);
    ThrowIoError(path, error);
  }
  if (S_ISDIR(info_.st_mode)) {
    ::close(fd_);
    ThrowIoError(path, EISDIR);
  }
}

InputFile::~InputFile() {
  ::close(fd_);
}

size_t InputFile::Read(void* into, size_t count) {
  auto* at = static_cast<char*>(into);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_, at + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowIoError(path_);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::string InputFile::ReadUpTo(size_t limit, bool& more) {
  constexpr size_t kPiece = 64 * 1024;
  std::string bytes;
  more = false;
  char piece[kPiece];
  for (;;) {
    const size_t n = Read(piece, std::min(limit + 1 - bytes.size(), kPiece));
    bytes.append(piece, n);
    if (bytes.size() > limit) {
      more = true;
      bytes.resize(limit);
      break;
    }
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace chorvox
