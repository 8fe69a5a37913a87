// SPDX-License-Identifier: MIT
#pragma once
// A file the user opens in the page as the animal file: an animal file as it is, or an
// animal table as CSV, converted as `chorvox animals import` converts it.
#include <string>
#include <string_view>

namespace chorvox {

// Larger files are no animal file (50 records of 64 bytes, or their table).
constexpr size_t kMaxAnimalUploadBytes = 1 << 20;

struct AnimalUpload {
  std::string fileBytes;  // the animal file to use; empty when refused
  int animals = 0;        // records in it
  std::string error;      // why the file is refused: one line naming it
  bool ok() const { return error.empty(); }
};

// A name ending in .csv, or a text starting with the table's header, is read as CSV; any
// other file as the animal file's 64-byte records. Refused: a table with errors (its first
// error), no records, a size that is not whole records, no animal the program can use.
AnimalUpload ReadAnimalUpload(std::string_view fileName, std::string_view bytes);

}  // namespace chorvox
