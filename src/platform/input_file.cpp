// SPDX-License-Identifier: MIT
#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"

namespace chorvox {

// The destructor does not run when a constructor throws, so each failure after the open closes the
// descriptor itself before throwing.
InputFile::InputFile(const std::string& path, InputKind kind) : path_(path) {
  const bool dataFile = kind == InputKind::kDataFile;
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that it can be refused
  // below. It is cleared again once the file proves regular.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (dataFile ? O_NONBLOCK : 0);
  do {
    fd_ = ::open(path.c_str(), flags);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) ThrowIoError(path);
  if (::fstat(fd_, &info_) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd_);
    ThrowIoError(path, error);
  }
  if (S_ISDIR(info_.st_mode)) {
    ::close(fd_);
    ThrowIoError(path, EISDIR);
  }
  if (dataFile) {
    if (!S_ISREG(info_.st_mode)) {
      ::close(fd_);
      throw IoError(path, EINVAL, "not a regular file");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

InputFile::~InputFile() {
  ::close(fd_);
}

size_t InputFile::Read(void* into, size_t count) {
  auto* at = static_cast<char*>(into);
  size_t got = 0;
  // A pipe may hand over less than was asked for, so reading goes on until the count is full or
  // read returns 0 at the end.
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
    // One byte beyond the limit is asked for, to learn whether the file goes on: with limit 10, an
    // eleventh byte sets `more` and is cut off again. A stream has then lost that byte for later
    // reads.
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

void InputFile::Skip(uint64_t count) {
  if (S_ISREG(info_.st_mode)) {
    if (::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) ThrowIoError(path_);
    return;
  }
  char piece[64 * 1024];
  while (count > 0) {
    const size_t n = Read(piece, static_cast<size_t>(std::min<uint64_t>(count, sizeof piece)));
    if (n == 0) return;
    count -= n;
  }
}

std::string ReadWholeFile(const std::string& path, size_t limit, InputKind kind) {
  bool more = false;
  // The temporary InputFile is closed at the end of this statement, before the size is judged.
  std::string bytes = InputFile(path, kind).ReadUpTo(limit, more);
  if (more) {
    throw IoError(path, EFBIG, "larger than " + std::to_string(limit) + " bytes");
  }
  return bytes;
}

}  // namespace chorvox
