// SPDX-License-Identifier: MIT
#include "frontends/web/animal_upload.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/animal_csv.h"
#include "model/animal_file.h"

namespace chorvox {
namespace {

// Skips a UTF-8 byte order mark first, since it would otherwise hide the header. substr stops at
// the end of a shorter input, so an empty one just compares unequal.
bool StartsWithHeader(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes.substr(0, 7) == "number,";
}

// The message must not be empty: ok() looks only at error.
AnimalUpload Refused(std::string error) {
  AnimalUpload u;
  u.error = std::move(error);
  return u;
}

AnimalUpload FromCsv(const std::string& name, std::string_view text) {
  std::vector<AnimalRecord> animals;
  try {
    animals = ParseAnimalCsv(text, name);
  } catch (const CsvError& e) {
    return Refused(e.what());
  } catch (const AnimalCsvErrors& e) {
    // front() needs a non-empty list, hence the fallback text.
    return Refused(e.problems().empty() ? name + ": not an animal table" : e.problems().front());
  }
  if (animals.empty()) return Refused(name + ": no animals in the table");
  AnimalUpload u;
  u.fileBytes = AnimalFileBytes(animals);
  u.animals = static_cast<int>(animals.size());
  return u;
}

AnimalUpload FromAnimalFile(const std::string& name, std::string_view bytes) {
  // Must precede the remainder check, which an empty file would pass because 0 is a multiple of
  // any record size.
  if (bytes.size() < static_cast<size_t>(kAnimalRecordBytes)) {
    return Refused(name + ": no animal records (" + std::to_string(bytes.size()) + " bytes)");
  }
  if (bytes.size() % kAnimalRecordBytes != 0) {
    return Refused(name + ": " + std::to_string(bytes.size()) +
                   " bytes, not whole records of 64 bytes");
  }
  const int records = static_cast<int>(bytes.size() / kAnimalRecordBytes);
  // Only the first kMaxAnimals records are examined, so a usable one after them does not save the
  // file.
  const int offered = std::min(records, kMaxAnimals);
  std::string firstProblem;
  int usable = 0;
  for (int n = 0; n < offered; ++n) {
    const AnimalRecord a = DecodeAnimalRecord(
        reinterpret_cast<const uint8_t*>(bytes.data() + size_t(n) * kAnimalRecordBytes));
    const std::string problem = AnimalProblem(a);
    if (problem.empty()) {
      ++usable;
    } else if (firstProblem.empty()) {
      // Records count from 1 in the message, so n = 0 is reported as "record 1".
      firstProblem = "record " + std::to_string(n + 1) + ": " + problem;
    }
  }
  // Records the program would skip are allowed, as in the desktop; a file of none it could
  // use is no animal file.
  if (usable == 0) return Refused(name + ": no usable animal (" + firstProblem + ")");
  AnimalUpload u;
  // Keeps the bytes whole, unusable records included: 128 bytes with one usable record give
  // animals = 2.
  u.fileBytes.assign(bytes);
  u.animals = records;
  return u;
}

}  // namespace

AnimalUpload ReadAnimalUpload(std::string_view fileName, std::string_view bytes) {
  const std::string name = fileName.empty() ? std::string("the file") : std::string(fileName);
  if (bytes.size() > kMaxAnimalUploadBytes) {
    return Refused(name + ": larger than " + std::to_string(kMaxAnimalUploadBytes) +
                   " bytes, no animal file");
  }
  // Either sign is enough, and there is no second try: binary records in a file named .csv go to
  // the table parser and are not retried as records.
  if (EndsWithCsv(name) || StartsWithHeader(bytes)) return FromCsv(name, bytes);
  return FromAnimalFile(name, bytes);
}

}  // namespace chorvox
