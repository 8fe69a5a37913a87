// SPDX-License-Identifier: MIT
#include "frontends/cli/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/input_file.h"
#include "png/png_file.h"

namespace chorvox::cli {
namespace {

constexpr int kMostLinks = 40;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name a new file is created under when `path` does not exist: the end of a chain of
// dangling symbolic links, or the path itself.
std::string EndOfLinks(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) return at;
    const std::string next(target, static_cast<size_t>(n));
    at = next.front() == '/' ? next : DirectoryOf(at) + "/" + next;
  }
  ThrowIoError(path, ELOOP);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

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

void ThrowInputTooLarge(const std::string& path, size_t limit) {
  throw IoError(path, EFBIG, "larger than " + std::to_string(limit) + " bytes");
}

std::string ReadInputFile(const std::string& path, size_t limit) {
  bool more = false;
  std::string bytes = InputFile(path).ReadUpTo(limit, more);
  if (more) ThrowInputTooLarge(path, limit);
  return bytes;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty() || path_ == "-") {
    standardOutput_ = true;
    return;
  }
  struct stat info {};
  mode_t mode = 0;
  if (::stat(path_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) ThrowIoError(path_, EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A device, a FIFO, standard output by name: written as it is, never replaced.
      do {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0) ThrowIoError(path_);
      return;
    }
    char real[PATH_MAX];
    if (::realpath(path_.c_str(), real) == nullptr) ThrowIoError(path_);
    target_ = real;
    mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    target_ = EndOfLinks(path_);
    mode = NewFileMode();
  } else {
    ThrowIoError(path_);
  }
  std::string name = DirectoryOf(target_) + "/.chorvox-XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) ThrowIoError(path_);
  temporary_ = name;
  if (::fchmod(fd_, mode) != 0) Fail(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !finished_) ::unlink(temporary_.c_str());
}

void OutputFile::Fail(int errorNumber) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  ThrowIoError(standardOutput_ ? std::string("standard output") : path_, errorNumber);
}

void OutputFile::Write(std::string_view bytes) {
  if (standardOutput_) {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (std::cout.fail()) FinishStandardOutput();
    return;
  }
  int error = 0;
  WriteAll(fd_, bytes, error);
  if (error != 0) Fail(error);
}

void OutputFile::Finish() {
  if (standardOutput_) {
    finished_ = true;
    FinishStandardOutput();
    return;
  }
  if (!temporary_.empty() && ::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  finished_ = true;
}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.Write(bytes);
  out.Finish();
}

void AppendInt(std::string& out, long long value) {
  char buf[24];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ptr);
}

std::string PngBytes(const RgbImage& image, const std::string& name) {
  const std::vector<uint8_t> bytes = EncodePng(image, name);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// Buffers what std::cout receives and writes it to descriptor 1; the first failure's error
// number is kept, and nothing more is written after it.
class CheckedStdoutBuffer : public std::streambuf {
 public:
  CheckedStdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }
  // A failure is reported once; later checks stay silent.
  bool TakeReport() {
    const bool first = !reported_;
    reported_ = true;
    return first;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (error_ != 0) return false;
    int error = 0;
    WriteAll(1, std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())), error);
    setp(buffer_, buffer_ + sizeof buffer_);
    error_ = error;
    return error == 0;
  }

  char buffer_[64 * 1024];
  int error_ = 0;
  bool reported_ = false;
};

CheckedStdoutBuffer* checkedStdout = nullptr;

}  // namespace

void UseCheckedStandardOutput() {
  // Never destroyed: std::cout is flushed once more as the process ends, after every static.
  static CheckedStdoutBuffer* const buffer = new CheckedStdoutBuffer;
  checkedStdout = buffer;
  std::cout.rdbuf(buffer);
}

void FinishStandardOutput() {
  std::cout.flush();
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int stdioError = errno;
  int error = checkedStdout != nullptr ? checkedStdout->error() : 0;
  if (error == 0 && failed) error = stdioError != 0 ? stdioError : EIO;
  if (error == 0 && std::cout.fail()) error = EIO;
  if (error != 0) {
    std::cout.clear();
    if (checkedStdout != nullptr && !checkedStdout->TakeReport()) return;
    ThrowIoError("standard output", error);
  }
}

void CloseCheckedStandardOutput() {
  FinishStandardOutput();
  if (checkedStdout != nullptr && ::close(1) != 0 && errno != EBADF) {
    ThrowIoError("standard output");
  }
}

}  // namespace chorvox::cli
