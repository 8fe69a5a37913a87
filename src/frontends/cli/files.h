// SPDX-License-Identifier: MIT
#pragma once
// The files of the batch commands: every input is read up to a bound, every output is
// written whole or not at all, and nothing the command did not create is ever destroyed.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/render.h"

namespace chorvox::cli {

// Bounds far above any real input, so that no input (a device that never ends, say) can
// exhaust the machine: a key script, an animal CSV, a playback table, a help source; a help
// file holds at most topics 0..999 of 4137 bytes.
constexpr size_t kKeyScriptLimit = 1024 * 1024;
constexpr size_t kAnimalCsvLimit = 1024 * 1024;
constexpr size_t kPlaybackLimit = 4 * 1024 * 1024;
constexpr size_t kHelpSourceLimit = 4 * 1024 * 1024;
constexpr size_t kHelpFileLimit = 1000 * 4137;

// The whole file, read in pieces; a file (or device) that holds more than `limit` bytes is
// refused with IoError(path, EFBIG) before more than limit + 1 bytes are read.
std::string ReadInputFile(const std::string& path, size_t limit);

// One output of a command. "" and "-" are standard output. A regular file (also one reached
// through symbolic links) is written to a new temporary file beside it, created exclusively,
// and takes the file's name only when everything was written and synced; an existing file
// keeps its permissions. A device, FIFO or other file that is not regular is written in
// place, never replaced. Failures throw IoError naming the file as given; an output that is
// not finished leaves no temporary behind and any earlier file whole.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void Write(std::string_view bytes);
  void Finish();
  // The temporary a regular file is made in, open for reading and writing at any offset, for
  // formats whose header is completed at the end (audio); -1 for standard output, devices
  // and FIFOs, which take bytes only in order.
  int SeekableDescriptor() const { return temporary_.empty() ? -1 : fd_; }

 private:
  void Fail(int errorNumber);

  std::string path_;       // as given, for messages
  std::string target_;     // the file that takes the bytes at the end (regular files)
  std::string temporary_;  // while writing a regular file
  int fd_ = -1;
  bool standardOutput_ = false;
  bool finished_ = false;
};

// Every byte written to the descriptor, across short writes and interruptions; `error` is 0,
// or the system's error number of the write that failed.
void WriteAll(int fd, std::string_view bytes, int& error);

// The whole output at once.
void WriteOutputFile(const std::string& path, std::string_view bytes);

// A whole number appended as decimal digits, for outputs written by hand.
void AppendInt(std::string& out, long long value);

// An image as the bytes of a PNG file; failures throw IoError naming `name`.
std::string PngBytes(const RgbImage& image, const std::string& name);

// Standard output for the commands: std::cout writes through this buffer to descriptor 1,
// which remembers the system's error number when a write fails. Installed once by main.
void UseCheckedStandardOutput();

// Standard output as the last thing a command does: whatever is still buffered is written
// out; throws IoError("standard output", errno) when that or an earlier write failed (a full
// disk, a closed pipe).
void FinishStandardOutput();
// The same, then descriptor 1 closed and checked.
void CloseCheckedStandardOutput();

}  // namespace chorvox::cli
