// SPDX-License-Identifier: MIT
#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/errors.h"

namespace chorvox {

std::FILE* OpenOwnFile(const std::string& name, bool forWriting) {
  // Non-blocking, so that a FIFO under the name is refused rather than waited on.
  const int flags = (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NOFOLLOW |
                    O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) {
      throw IoError(name, ELOOP, "a symbolic link, which the program does not follow");
    }
    if (errno == ENXIO) throw IoError(name, ENXIO, "not a regular file");  // a FIFO, say
    ThrowIoError(name);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowIoError(name, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode)) ThrowIoError(name, EISDIR);
    throw IoError(name, EINVAL, "not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, forWriting ? "wb" : "rb");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    ThrowIoError(name, error);
  }
  return f;
}

WorkingDirectoryLock::WorkingDirectoryLock() {
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // an unreadable directory: its files will say what is wrong
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (error != EWOULDBLOCK) return;
  char path[PATH_MAX];
  const std::string where = ::getcwd(path, sizeof path) != nullptr ? path : ".";
  throw IoError(where, EWOULDBLOCK, "in use by another run of the program");
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace chorvox
