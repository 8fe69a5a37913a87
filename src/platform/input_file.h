// SPDX-License-Identifier: MIT
#pragma once
// Reading a file that someone else made: opened once, refused when it is a directory, read in
// pieces, closed on every way out.
//
//   what is read                        may be                         read
//   a command's input (kStream)         a regular file, a device, a    as a stream, up to its
//                                       pipe or FIFO, /dev/stdin       bound; its size is not
//                                                                      trusted
//   the program's own data files in     a regular file only            opened without waiting,
//   its working directory (kDataFile)                                  so that a FIFO or a
//                                                                      device is refused at
//                                                                      once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace chorvox {

enum class InputKind { kStream, kDataFile };

class InputFile {
 public:
  // Throws IoError naming the file when it cannot be opened, is a directory, or (kDataFile)
  // is not a regular file ("not a regular file").
  explicit InputFile(const std::string& path, InputKind kind = InputKind::kStream);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const struct stat& Info() const { return info_; }
  // Reads up to `count` bytes, fewer only where the file ends; throws IoError.
  size_t Read(void* into, size_t count);
  // Up to `limit` bytes; `more` tells whether the file goes on beyond them.
  std::string ReadUpTo(size_t limit, bool& more);
  // Passes over `count` bytes (fewer where the file ends): a seek in a regular file, reading
  // in a stream.
  void Skip(uint64_t count);

 private:
  std::string path_;
  int fd_ = -1;
  struct stat info_ {};
};

// The whole file; one that holds more than `limit` bytes is refused with
// IoError(path, EFBIG, "larger than LIMIT bytes") before more than limit + 1 bytes are read.
std::string ReadWholeFile(const std::string& path, size_t limit,
                          InputKind kind = InputKind::kStream);

}  // namespace chorvox
