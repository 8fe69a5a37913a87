// SPDX-License-Identifier: MIT
#include "frontends/cli/files.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "frontends/cli/commands.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/outside_text.h"
#include "png/png_file.h"

namespace chorvox::cli {
namespace {

// Set by --force of the command that runs.
bool& ForceOutputs() {
  // A single flag serves the whole process: the parser sets it through the reference AddForceFlag
  // hands over, and an OutputFile reads it once, in its constructor, so outputs have to be opened
  // after the command line is parsed.
  static bool force = false;
  return force;
}

}  // namespace

std::string ReadInputFile(const std::string& path, size_t limit) {
  return ReadWholeFile(path, limit);
}

OutputFile::OutputFile(const std::string& path)
    : chorvox::OutputFile(path.empty() ? "-" : path, OutputRules{ForceOutputs()}) {}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.Write(bytes);
  out.Finish();
}

const CLI::Validator& OutputPath() {
  static const CLI::Validator check(
      [](std::string& value) {
        // CLI11 takes a non-empty result as the error message and an empty one as acceptance.
        return value.empty() ? std::string("an empty file name (- is standard output)")
                             : std::string();
      },
      "");
  return check;
}

void AddForceFlag(CLI::App* cmd) {
  cmd->add_flag("--force", ForceOutputs(),
                "Replace an output file that has other hard links (written in place) or is "
                "read-only");
}

// Each pair is compared once and the first clash throws. When the second path is "-" the message
// shows the first one instead, which may be a real file name.
void RefuseSharedOutputs(const std::vector<NamedOutput>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const NamedOutput& a = outputs[i];
      const NamedOutput& b = outputs[j];
      if (a.path.empty() || b.path.empty() || !SameOutputFile(a.path, b.path)) continue;
      throw UsageError(a.option + " and " + b.option + " would write the same file (" +
                       Printable(b.path == "-" ? a.path : b.path) +
                       "); give each output a file of its own");
    }
  }
}

void AppendInt(std::string& out, long long value) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminating
  // zero, so the append has to stop at ptr.
  char buf[24];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ptr);
}

void AppendReal(std::string& out, double value) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
  char buf[32];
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
  // Runs when the buffer has no room for c: Drain empties it, so c then fits as its first
  // character. A c of eof only asks for the draining, and not_eof turns it into a value that does
  // not read as failure.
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
  // The buffer is emptied even when the write fails, so the pending bytes are dropped; from then
  // on error_ makes every call return false before it writes.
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

// Flushes std::cout first and C stdio after it, then picks the error to tell: the buffer's own
// number, else the one fflush left, else EIO when only a failed state is known. errno is zeroed
// beforehand so that an old value is not taken for fflush's.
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
  // A descriptor 1 that is not open counts as no failure here, and without the checked buffer the
  // descriptor is left open.
  if (checkedStdout != nullptr && ::close(1) != 0 && errno != EBADF) {
    ThrowIoError("standard output");
  }
}

}  // namespace chorvox::cli
