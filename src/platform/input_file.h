// SPDX-License-Identifier: MIT
#pragma once
// Reading a file that someone else made: opened once, refused when it is a directory, read in
// pieces, closed on every way out.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace chorvox {

class InputFile {
 public:
  // Throws IoError naming the file when it cannot be opened or is a directory.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const struct stat& Info() const { return info_; }
  // The size of a regular file; other files (devices, pipes) have none that counts.
  std::optional<uint64_t> RegularSize() const {
    if (!S_ISREG(info_.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info_.st_size);
  }
  // Reads up to `count` bytes, fewer only where the file ends; throws IoError.
  size_t Read(void* into, size_t count);
  // Up to `limit` bytes; `more` tells whether the file goes on beyond them.
  std::string ReadUpTo(size_t limit, bool& more);

 private:
  std::string path_;
  int fd_ = -1;
  struct stat info_ {};
};

}  // namespace chorvox
