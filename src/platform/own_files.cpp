// SPDX-License-Identifier: MIT
#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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

namespace {

std::string WorkingDirectoryName() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? path : ".";
}

}  // namespace

WorkingDirectoryLock::WorkingDirectoryLock() {
  do {
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    // Only an open directory can be locked: a run that could not hold it is not started,
    // rather than left where a second run could overwrite its files.
    const int error = errno;
    throw IoError(WorkingDirectoryName(), error,
                  error == EACCES ? "no read permission, so this run cannot hold the directory"
                                  : std::string(std::strerror(error)));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (error != EWOULDBLOCK) return;  // a file system without locks
  throw IoError(WorkingDirectoryName(), EWOULDBLOCK, "in use by another run of the program");
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace chorvox
