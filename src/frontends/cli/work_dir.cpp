// SPDX-License-Identifier: MIT
#include "frontends/cli/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/errors.h"
#include "platform/own_files.h"
#include "platform/sha256.h"

namespace chorvox::cli {
namespace {

namespace fs = std::filesystem;

// The shipped files are a few kilobytes; anything far larger is not one of them.
constexpr off_t kMaxShippedBytes = 64 << 20;

struct ShippedChecksum {
  const char* name;
  const char* sha256;
};
// Generated from data/shipped-files.sha256.
constexpr ShippedChecksum kShippedChecksums[] = {
#include "shipped_checksums.inc"
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports a failure of the close itself.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

// mkdir -p; true when the last component was made here.
bool MakeDirectories(const fs::path& dir, mode_t mode) {
  fs::path prefix;
  bool created = false;
  for (const fs::path& part : dir) {
    prefix /= part;
    if (part.empty() || part == prefix.root_path()) continue;
    if (::mkdir(prefix.c_str(), mode) == 0) {
      created = true;
    } else if (errno == EEXIST) {
      created = false;  // a file in the way shows when the next step or the open fails
    } else {
      ThrowIoError(prefix.string());
    }
  }
  return created;
}

bool IsEmpty(int dirFd) {
  const int copy = ::dup(dirFd);
  DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
  if (d == nullptr) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  ::rewinddir(d);
  bool empty = true;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(d);
  return empty;
}

bool Holds(int dirFd, const char* name) {
  struct stat st {};
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void RefuseUnlessOursToFill(int dirFd, const fs::path& dir, WorkDirKind kind, bool created) {
  struct stat st {};
  if (::fstat(dirFd, &st) != 0) ThrowIoError(dir.string());
  const std::string refusal = dir.string() + ": not filled with the shipped files: ";
  if (st.st_uid != ::geteuid()) {
    throw UsageError(refusal + "the directory belongs to another user");
  }
  if ((st.st_mode & S_IWOTH) != 0) throw UsageError(refusal + "every user may write to it");
  if (kind == WorkDirKind::kPerUser || created || IsEmpty(dirFd)) return;
  // What marks a directory as a working directory of the program.
  for (const char* name : kShippedFiles) {
    if (Holds(dirFd, name)) return;
  }
  for (const char* name : kTemporaryFiles) {
    if (Holds(dirFd, name)) return;
  }
  throw UsageError(refusal +
                   "it holds other files and none of CHORVOX's (choose a new or empty directory)");
}

// A whole regular file of at most kMaxShippedBytes; `flags` are added to the open's.
std::string ReadShippedFile(const fs::path& path, int flags = 0) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags));
  if (fd.get() < 0) ThrowIoError(path.string());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowIoError(path.string());
  if (!S_ISREG(st.st_mode)) ThrowIoError(path.string(), EINVAL);
  if (st.st_size > kMaxShippedBytes) ThrowIoError(path.string(), EFBIG);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowIoError(path.string());
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > static_cast<size_t>(kMaxShippedBytes)) ThrowIoError(path.string(), EFBIG);
  }
  return bytes;
}

// A temporary file of our own beside the target, created exclusively (no link is followed).
std::string CreateTemporary(int dirFd, const std::string& name, const fs::path& target, int& fd) {
  std::random_device rng;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rng()));
    std::string temp = "." + name + "." + suffix;
    fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return temp;
    if (errno != EEXIST) ThrowIoError(target.string());
  }
  ThrowIoError(target.string(), EEXIST);
}

// Puts `temp` in place as `name` unless something already stands there; false then.
bool PlaceWithoutReplacing(int dirFd, const std::string& temp, const std::string& name) {
  if (::renameat2(dirFd, temp.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the no-replace rename: a hard link never replaces either.
  return ::linkat(dirFd, temp.c_str(), dirFd, name.c_str(), 0) == 0;
}

// Copies one shipped file in as `name`; false when something took the name meanwhile.
bool CopyIn(int dirFd, const fs::path& dir, const fs::path& source, const std::string& name) {
  const std::string bytes = ReadShippedFile(source);
  const fs::path target = dir / name;
  int rawFd = -1;
  const std::string temp = CreateTemporary(dirFd, name, target, rawFd);
  FileDescriptor fd(rawFd);
  const auto fail = [&](int error) {
    ::unlinkat(dirFd, temp.c_str(), 0);
    ThrowIoError(target.string(), error);
  };
  int writeError = 0;
  WriteAll(fd.get(), bytes, writeError);
  if (writeError != 0) fail(writeError);
  // On disk before it has its name: a file cut short by a crash would never be copied again.
  if (::fsync(fd.get()) != 0) fail(errno);
  if (!fd.Close()) fail(errno);
  errno = 0;
  const bool placed = PlaceWithoutReplacing(dirFd, temp, name);
  const int error = errno;
  ::unlinkat(dirFd, temp.c_str(), 0);
  if (!placed && error != EEXIST) ThrowIoError(target.string(), error != 0 ? error : EIO);
  return placed;
}

// Whether the working directory and its file `name` belong to this user and the directory is
// not one that every user may write to.
bool OursToReplace(const char* name) {
  struct stat dir {};
  struct stat file {};
  return ::stat(".", &dir) == 0 && dir.st_uid == ::geteuid() && (dir.st_mode & S_IWOTH) == 0 &&
         ::lstat(name, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid() &&
         file.st_size <= kMaxShippedBytes;
}

}  // namespace

bool IsShippedFile(const std::string& name, std::string_view bytes) {
  const std::string digest = Sha256Hex(bytes);
  for (const ShippedChecksum& c : kShippedChecksums) {
    if (name == c.name && digest == c.sha256) return true;
  }
  return false;
}

fs::path UserWorkDir(const char* xdgDataHome, const char* home) {
  // Relative values are to be ignored, as the base directory rules say.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return fs::path(xdgDataHome) / "chorvox";
  if (home != nullptr && home[0] == '/') return fs::path(home) / ".local/share/chorvox";
  return {};
}

fs::path UserWorkDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  fs::path dir = UserWorkDir(std::getenv("XDG_DATA_HOME"), home);
  if (dir.empty()) {
    throw UsageError(
        "no home directory for the per-user working directory (set HOME or use "
        "--workdir DIR)");
  }
  return dir;
}

fs::path ShippedDataDir(const fs::path& binary, const fs::path& fromBinDir) {
  const fs::path binDir = binary.parent_path();
  for (const fs::path& candidate : {binDir / fromBinDir, binDir / "run"}) {
    std::error_code ec;
    if (fs::is_regular_file(candidate / kShippedFiles[0], ec)) return candidate.lexically_normal();
  }
  return {};
}

fs::path ShippedDataDir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return ShippedDataDir(self, CHORVOX_SHIPPED_FROM_BINDIR);
}

std::vector<std::string> EnterWorkDir(const fs::path& dir, const fs::path& shipped,
                                      WorkDirKind kind) {
  // The per-user directory is private, as the base directory rules ask of a new one.
  const bool created = MakeDirectories(dir, kind == WorkDirKind::kPerUser ? 0700 : 0777);
  FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) ThrowIoError(dir.string());

  std::vector<std::string> missing;
  for (const char* name : kShippedFiles) {
    struct stat st {};
    if (::fstatat(dirFd.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) ThrowIoError((dir / name).string());
    std::error_code ec;
    // What was not shipped stays missing: the program says so when it needs the file.
    if (!shipped.empty() && fs::exists(shipped / name, ec)) missing.emplace_back(name);
  }
  std::vector<std::string> copied;
  if (!missing.empty()) {
    RefuseUnlessOursToFill(dirFd.get(), dir, kind, created);
    for (const std::string& name : missing) {
      if (CopyIn(dirFd.get(), dir, shipped / name, name)) copied.push_back(name);
    }
  }
  if (::fchdir(dirFd.get()) != 0) ThrowIoError(dir.string());
  return copied;
}

bool HoldsNoShippedFile() {
  for (const char* name : kShippedFiles) {
    struct stat st {};
    if (::lstat(name, &st) == 0 || errno != ENOENT) return false;
  }
  return true;
}

std::vector<std::string> ReplaceEarlierShippedFiles(const fs::path& shipped) {
  std::vector<std::string> replaced;
  if (shipped.empty()) return replaced;
  // Not while another run reads these files (it would refuse this one soon after anyway).
  const WorkingDirectoryLock lock;
  for (const char* name : kShippedFiles) {
    std::error_code ec;
    if (!fs::is_regular_file(shipped / name, ec) || !OursToReplace(name)) continue;
    const std::string current = ReadShippedFile(shipped / name);
    const std::string mine = ReadShippedFile(name, O_NOFOLLOW | O_NONBLOCK);
    if (mine == current || !IsShippedFile(name, mine)) continue;
    WriteOutputFile(name, current);
    replaced.emplace_back(name);
  }
  return replaced;
}

void CheckWorkDir(const fs::path& shown) {
  for (const char* name : kShippedFiles) {
    FileDescriptor fd(::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) ThrowIoError((shown / name).string());
  }
  // Under the lock: a run that has the directory is refused, and no file of its is touched.
  const WorkingDirectoryLock lock;
  for (const char* name : kTemporaryFiles) {
    struct stat st {};
    const bool existed = ::lstat(name, &st) == 0;
    try {
      // Emptied if it was there: the program writes each of them before it reads it.
      std::fclose(OpenOwnFile(name, true));
    } catch (const IoError& e) {
      throw IoError((shown / e.file()).string(), e.errorNumber(), e.detail());
    }
    if (!existed) ::unlink(name);
  }
}

}  // namespace chorvox::cli
