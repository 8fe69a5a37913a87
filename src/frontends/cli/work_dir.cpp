// SPDX-License-Identifier: MIT
#include "frontends/cli/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontends/cli/commands.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/own_files.h"
#include "platform/sha256.h"

namespace chorvox::cli {
namespace {

namespace fs = std::filesystem;

// The shipped files are a few kilobytes; anything far larger is not one of them.
constexpr size_t kMaxShippedBytes = 64 << 20;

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

// Copies one shipped file in as `name` through the one writer; false when something took the
// name meanwhile. The shipped file must be a regular file: nothing planted in the installed
// folder (a FIFO, a device) is waited on or read without end.
bool CopyIn(const fs::path& dir, const fs::path& source, const std::string& name) {
  const std::string bytes = ReadWholeFile(source.string(), kMaxShippedBytes, InputKind::kDataFile);
  return !WriteNewFile(
              dir.string(), bytes, [&](int) { return name; }, 1)
              .empty();
}

// Whether the working directory and its file `name` belong to this user and the directory is
// not one that every user may write to.
bool OursToReplace(const char* name) {
  struct stat dir {};
  struct stat file {};
  return ::stat(".", &dir) == 0 && dir.st_uid == ::geteuid() && (dir.st_mode & S_IWOTH) == 0 &&
         ::lstat(name, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid() &&
         static_cast<size_t>(file.st_size) <= kMaxShippedBytes;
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
      if (CopyIn(dir, shipped / name, name)) copied.push_back(name);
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
    const std::string current =
        ReadWholeFile((shipped / name).string(), kMaxShippedBytes, InputKind::kDataFile);
    const std::string mine = ReadWholeFile(name, kMaxShippedBytes, InputKind::kDataFile);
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
