// SPDX-License-Identifier: MIT
#include "platform/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/errors.h"

namespace chorvox {
namespace {

constexpr int kMostLinks = 40;
constexpr int kFifoWaitMs = 10000;
constexpr int kRetryMs = 10;
// The page's file system knows one user and no flags here.
#if defined(__EMSCRIPTEN__)
constexpr int kAccessAsEffectiveUser = 0;
#else
constexpr int kAccessAsEffectiveUser = AT_EACCESS;
#endif

// --- Temporaries the signal handler removes --------------------------------------------

// A slot is free (-1), being filled (-2), or holds the folder descriptor of `name`.
struct TemporarySlot {
  std::atomic<int> folderFd{-1};
  char name[32] = {};
};
TemporarySlot temporarySlots[16];

int RegisterTemporary(int folderFd, const std::string& name) {
  if (name.size() >= sizeof temporarySlots[0].name) return -1;
  for (int i = 0; i < static_cast<int>(std::size(temporarySlots)); ++i) {
    int expected = -1;
    TemporarySlot& slot = temporarySlots[i];
    if (!slot.folderFd.compare_exchange_strong(expected, -2)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.folderFd.store(folderFd);
    return i;
  }
  return -1;  // too many at once: that one is not removed on a signal
}

void ForgetTemporary(int slot) {
  if (slot >= 0) temporarySlots[slot].folderFd.store(-1);
}

void RemoveTemporariesAndExit(int signalNumber) {
  for (TemporarySlot& slot : temporarySlots) {
    const int fd = slot.folderFd.load();
    if (fd >= 0) ::unlinkat(fd, slot.name, 0);
  }
  ::_exit(128 + signalNumber);
}

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// --- Names ------------------------------------------------------------------------------

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder as a message names it: "." as the path of the working directory.
std::string FolderLabel(const std::string& folder) {
  if (folder != ".") return folder;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : folder;
}

// The descriptor of the process that a name stands for (/dev/stdout, /dev/fd/3,
// /proc/self/fd/3, ...), or -1.
int DescriptorNamed(const std::string& path) {
  std::error_code ec;
  const std::string name = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) return -1;
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"), self}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return -1;
    }
    return std::stoi(digits);
  }
  return -1;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the bytes for `path` go: a descriptor of the process, a file that is there, or a new
// one (at the end of any symbolic links).
struct Target {
  enum class Kind { kDescriptor, kExisting, kNew } kind = Kind::kNew;
  int fd = -1;
  std::string at;
  struct stat info {};
};

Target Resolve(const std::string& path) {
  Target t;
  if (path == "-") {
    t.kind = Target::Kind::kDescriptor;
    t.fd = 1;
    return t;
  }
  t.at = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    if ((t.fd = DescriptorNamed(t.at)) >= 0) {
      t.kind = Target::Kind::kDescriptor;
      return t;
    }
    if (::lstat(t.at.c_str(), &t.info) != 0) {
      if (errno != ENOENT) ThrowIoError(path);
      t.kind = Target::Kind::kNew;
      return t;
    }
    if (!S_ISLNK(t.info.st_mode)) {
      // Standard output or error by the name of its file (`-o log.txt > log.txt`).
      for (const int fd : {1, 2}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && SameInode(stream, t.info)) {
          t.kind = Target::Kind::kDescriptor;
          t.fd = fd;
          return t;
        }
      }
      t.kind = Target::Kind::kExisting;
      return t;
    }
    char link[PATH_MAX];
    const ssize_t n = ::readlink(t.at.c_str(), link, sizeof link - 1);
    if (n < 0) ThrowIoError(path);
    const std::string next(link, static_cast<size_t>(n));
    t.at = next.front() == '/' ? next : DirectoryOf(t.at) + "/" + next;
  }
  ThrowIoError(path, ELOOP);
}

int OpenFolder(const std::string& folder, const std::string& label) {
  int fd = -1;
  do {
    fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoError(label);
  return fd;
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Extended attributes, ACLs among them, from the file at `from` to the descriptor `to`. An
// attribute this process may not set is left out; file capabilities stay with the file they
// were given to, like set-id bits.
void CopyExtendedAttributes(const std::string& from, int to) {
#if !defined(__EMSCRIPTEN__)
  const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
  if (got <= 0) return;
  names.resize(static_cast<size_t>(got));
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty() || name == "security.capability") continue;
    const ssize_t length = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<size_t>(length), '\0');
    const ssize_t read = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (read < 0) continue;
    ::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(read), 0);
  }
#else
  (void)from;
  (void)to;
#endif
}

// Gives `temporary` the name `name` in the folder unless something (even a dangling link)
// stands there; false then.
bool PlaceWithoutReplacing(int folderFd, const std::string& temporary, const std::string& name) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(folderFd, temporary.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) ThrowIoError(name);
#endif
  // A file system without the no-replace rename: a hard link never replaces either.
  if (::linkat(folderFd, temporary.c_str(), folderFd, name.c_str(), 0) != 0) {
    if (errno == EEXIST) return false;
    ThrowIoError(name);
  }
  ::unlinkat(folderFd, temporary.c_str(), 0);
  return true;
}

}  // namespace

// A new file of our own in a folder, created exclusively (no link is followed); removed by
// the destructor unless it took its name, and on a signal. `mode` is the new file's (the
// process's umask and the folder's default ACL apply), or 0600 until a replaced file's own
// mode is set.
class OutputTemporary {
 public:
  OutputTemporary(int folderFd, const std::string& folder, mode_t mode) : folderFd_(folderFd) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".chorvox-";
      for (int k = 0; k < 6; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
      fd_ = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     mode);
      if (fd_ >= 0) {
        name_ = name;
        slot_ = RegisterTemporary(folderFd, name_);
        return;
      }
      if (errno != EEXIST && errno != EINTR) ThrowIoError(FolderLabel(folder));
    }
    ThrowIoError(FolderLabel(folder), EEXIST);
  }
  ~OutputTemporary() { Remove(); }
  OutputTemporary(const OutputTemporary&) = delete;
  OutputTemporary& operator=(const OutputTemporary&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes the descriptor; returns the error number of a failed close, else 0.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }
  // The file took its name (or was removed): nothing is left to remove.
  void Placed() {
    ForgetTemporary(slot_);
    slot_ = -1;
    name_.clear();
  }
  void Remove() {
    Close();
    if (!name_.empty()) ::unlinkat(folderFd_, name_.c_str(), 0);
    Placed();
  }

 private:
  int folderFd_;
  int fd_ = -1;
  std::string name_;
  int slot_ = -1;
};

void WriteAll(int fd, std::string_view bytes, int& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return;
    }
    done += static_cast<size_t>(n);
  }
  error = 0;
}

OutputFile::OutputFile(std::string path, OutputRules rules)
    : path_(std::move(path)), rules_(rules) {
  if (path_.empty()) ThrowIoError(path_, ENOENT);
  const Target target = Resolve(path_);
  if (target.kind == Target::Kind::kDescriptor) {
    if (::fcntl(target.fd, F_GETFL) < 0) ThrowIoError(Label(), EBADF);
    fd_ = target.fd;
    return;
  }
  if (target.kind == Target::Kind::kExisting) {
    if (S_ISDIR(target.info.st_mode)) ThrowIoError(path_, EISDIR);
    if (!S_ISREG(target.info.st_mode)) {
      OpenInPlace(target.at, target.info);
      return;
    }
    exists_ = true;
    old_ = target.info;
  }
  folder_ = DirectoryOf(target.at);
  name_ = NameOf(target.at);
  folderFd_ = OpenFolder(folder_, path_);
  if (exists_) RefuseUnlessReplaceable();
  temporary_ = std::make_unique<OutputTemporary>(folderFd_, folder_, exists_ ? 0600 : 0666);
}

OutputFile::~OutputFile() {
  temporary_.reset();
  if (ownFd_ && fd_ >= 0) ::close(fd_);
  if (folderFd_ >= 0) ::close(folderFd_);
}

std::string OutputFile::Label() const {
  return path_ == "-" ? std::string("standard output") : path_;
}

void OutputFile::OpenInPlace(const std::string& at, const struct stat& info) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (S_ISFIFO(info.st_mode)) {
    // Opened without waiting, and tried again while no one reads, for a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFifoWaitMs);
    for (;;) {
      fd_ = ::open(at.c_str(), flags | O_NONBLOCK);
      if (fd_ >= 0) break;
      if (errno == EINTR) continue;
      if (errno != ENXIO) ThrowIoError(path_);
      if (std::chrono::steady_clock::now() >= until) {
        throw IoError(
            path_, ENXIO,
            "a FIFO that nothing reads (waited " + std::to_string(kFifoWaitMs / 1000) + " s)");
      }
      SleepMs(kRetryMs);
    }
    ownFd_ = true;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  do {
    fd_ = ::open(at.c_str(), flags);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) ThrowIoError(path_);
  ownFd_ = true;
}

void OutputFile::RefuseUnlessReplaceable() {
  if (rules_.force) return;
  if (old_.st_nlink > 1) {
    const auto others = static_cast<unsigned long long>(old_.st_nlink - 1);
    throw IoError(path_, EMLINK,
                  "has " + std::to_string(others) + (others == 1 ? " other link" : " other links") +
                      "; the rename would split them");
  }
  // The owner's write bit, as root may write anything; and whether this process may.
  const bool readOnly =
      (old_.st_mode & S_IWUSR) == 0 ||
      (::faccessat(folderFd_, name_.c_str(), W_OK, kAccessAsEffectiveUser) != 0 && errno == EACCES);
  if (readOnly) throw IoError(path_, EACCES, "read-only; remove it first");
}

void OutputFile::Write(std::string_view bytes) {
  const int fd = temporary_ ? temporary_->fd() : fd_;
  if (fd == 1) {
    // What the program printed before goes first.
    std::cout.flush();
    std::fflush(stdout);
  }
  int error = 0;
  WriteAll(fd, bytes, error);
  if (error != 0) Fail(error);
}

int OutputFile::SeekableDescriptor() const {
  return temporary_ ? temporary_->fd() : -1;
}

void OutputFile::KeepWhatTheUserOwns() {
  const int fd = temporary_->fd();
  if (::fchown(fd, old_.st_uid, old_.st_gid) != 0) {
    (void)!::fchown(fd, static_cast<uid_t>(-1), old_.st_gid);  // the group, at least, if we may
  }
  if (::fchmod(fd, old_.st_mode & 01777) != 0) Fail(errno);
  CopyExtendedAttributes(folder_ + "/" + name_, fd);
}

// The finished temporary's bytes copied over the file itself, which keeps its links.
void OutputFile::WriteInPlace() {
  const int from = temporary_->fd();
  int to = -1;
  do {
    to = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  } while (to < 0 && errno == EINTR);
  if (to < 0) Fail(errno);
  const auto failWith = [&](int error) {
    ::close(to);
    Fail(error);
  };
  if (::lseek(from, 0, SEEK_SET) != 0) failWith(errno);
  char piece[64 * 1024];
  off_t total = 0;
  for (;;) {
    const ssize_t n = ::read(from, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failWith(errno);
    if (n == 0) break;
    int error = 0;
    WriteAll(to, std::string_view(piece, static_cast<size_t>(n)), error);
    if (error != 0) failWith(error);
    total += n;
  }
  if (::ftruncate(to, total) != 0) failWith(errno);
  if (::fsync(to) != 0 && errno != EINVAL) failWith(errno);
  if (::close(to) != 0) Fail(errno);
}

void OutputFile::Finish() {
  if (!temporary_) {
    if (ownFd_) {
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) Fail(errno);
    }
    return;
  }
  if (exists_) KeepWhatTheUserOwns();
  if (::fsync(temporary_->fd()) != 0 && errno != EINVAL) Fail(errno);
  if (exists_ && old_.st_nlink > 1) {
    WriteInPlace();
  } else {
    if (const int error = temporary_->Close(); error != 0) Fail(error);
    if (::renameat(folderFd_, temporary_->name().c_str(), folderFd_, name_.c_str()) != 0) {
      Fail(errno);
    }
    temporary_->Placed();
  }
  temporary_.reset();
}

void OutputFile::Fail(int errorNumber) {
  temporary_.reset();
  if (ownFd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ownFd_ = false;
  ThrowIoError(Label(), errorNumber);
}

void WriteOutputFile(const std::string& path, std::string_view bytes, OutputRules rules) {
  OutputFile out(path, rules);
  out.Write(bytes);
  out.Finish();
}

namespace {

// What an output would write: an existing file (or descriptor) by its inode, a new one by
// its full name.
struct OutputIdentity {
  bool hasInode = false;
  struct stat info {};
  std::string newName;
};

OutputIdentity IdentityOf(const std::string& path) {
  OutputIdentity id;
  const Target t = Resolve(path);
  if (t.kind == Target::Kind::kDescriptor) {
    id.hasInode = ::fstat(t.fd, &id.info) == 0;
    if (!id.hasInode) id.newName = "/dev/fd/" + std::to_string(t.fd);
  } else if (t.kind == Target::Kind::kExisting) {
    id.hasInode = true;
    id.info = t.info;
  } else {
    char folder[PATH_MAX];
    const std::string dir = DirectoryOf(t.at);
    id.newName = (::realpath(dir.c_str(), folder) != nullptr ? std::string(folder) : dir) + "/" +
                 NameOf(t.at);
  }
  return id;
}

}  // namespace

bool SameOutputFile(const std::string& a, const std::string& b) {
  const OutputIdentity x = IdentityOf(a);
  const OutputIdentity y = IdentityOf(b);
  if (x.hasInode && y.hasInode) return SameInode(x.info, y.info) && !S_ISCHR(x.info.st_mode);
  return !x.newName.empty() && x.newName == y.newName;
}

std::string WriteNewFile(const std::string& folder, std::string_view bytes,
                         const std::function<std::string(int)>& nameFor, int tries) {
  const int folderFd = OpenFolder(folder, folder);
  struct FolderCloser {
    int fd;
    ~FolderCloser() { ::close(fd); }
  } closer{folderFd};
  const std::string label = (folder == "." ? "" : folder + "/") + nameFor(0);
  OutputTemporary temporary(folderFd, folder, 0666);
  int error = 0;
  WriteAll(temporary.fd(), bytes, error);
  // On disk before it has its name: a crash leaves no file cut short under it.
  if (error == 0 && ::fsync(temporary.fd()) != 0 && errno != EINVAL) error = errno;
  if (error == 0) error = temporary.Close();
  if (error != 0) ThrowIoError(label, error);
  for (int k = 0; k < tries; ++k) {
    const std::string name = nameFor(k);
    if (PlaceWithoutReplacing(folderFd, temporary.name(), name)) {
      temporary.Placed();
      return name;
    }
  }
  return {};
}

UpdateLock::UpdateLock(const std::string& path, int waitMs) {
  const Target target = Resolve(path);
  if (target.kind == Target::Kind::kDescriptor) return;  // a stream is not replaced
  if (target.kind == Target::Kind::kNew) ThrowIoError(path, ENOENT);
  const std::string folder = DirectoryOf(target.at);
  const std::string lockName = std::string(".").append(NameOf(target.at)).append(".lock");
  const std::string lockPath = (folder == "." ? "" : folder + "/") + lockName;
  const int folderFd = OpenFolder(folder, path);
  fd_ = ::openat(folderFd, lockName.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0644);
  if (fd_ < 0 && errno == EEXIST) {
    fd_ = ::openat(folderFd, lockName.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  const int openError = errno;
  ::close(folderFd);
  if (fd_ < 0) {
    if (openError == ELOOP) {
      throw IoError(lockPath, ELOOP, "a symbolic link, which the program does not follow");
    }
    ThrowIoError(lockPath, openError);
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw IoError(lockPath, EINVAL, "not a regular file");
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
      SleepMs(kRetryMs);
      continue;
    }
    ::close(fd_);
    fd_ = -1;
    if (error != EWOULDBLOCK) ThrowIoError(lockPath, error);
    throw IoError(path, EWOULDBLOCK,
                  "being changed by another run of the program (waited " +
                      std::to_string(waitMs / 1000) + " s)");
  }
}

UpdateLock::~UpdateLock() {
  if (fd_ >= 0) ::close(fd_);
}

void RemoveTemporariesOnSignals() {
  for (const int signalNumber : kCleanedSignals) {
    struct sigaction action {};
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      continue;
    }
    action = {};
    action.sa_handler = RemoveTemporariesAndExit;
    sigfillset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

void KeepUsualSignals() {
  for (const int signalNumber : kCleanedSignals) {
    struct sigaction action {};
    if (::sigaction(signalNumber, nullptr, &action) == 0 &&
        action.sa_handler == RemoveTemporariesAndExit) {
      std::signal(signalNumber, SIG_DFL);
    }
  }
}

}  // namespace chorvox
