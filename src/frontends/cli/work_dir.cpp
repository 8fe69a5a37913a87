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

namespace chorvox::cli {
namespace {

namespace fs = std::filesystem;

// The shipped files are a few kilobytes; anything far larger is not one of them.
constexpr size_t kMaxShippedBytes = 64 << 20;

// What marks a directory as a working directory of the program.
constexpr const char* kProgramFiles[] = {"TIERE.DAT", "CHORVOX.HLP", "SCHIRM.TMP", "HSCHIRM.TMP",
                                         "HILFE.TMP"};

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
  for (const char* name : kProgramFiles) {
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

}  // namespace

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

}  // namespace chorvox::cli
