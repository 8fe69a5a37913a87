// SPDX-License-Identifier: MIT
// A file opened in the page as the animal file: a table converted as `animals import` does,
// an animal file taken as it is, anything else refused with one line naming the file.
#include "frontends/web/animal_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/animal_csv.h"
#include "model/animal_file.h"

namespace chorvox {
namespace {

// Two usable animals, numbers 7 and 8, under the exact header. WithCycle edits this text by
// searching for "1800", so that value must stay in the first data row and appear nowhere before
// it.
const std::string kTable =
    "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n"
    "7,55,1800,0.4,0.01,0.05,0.07,-0.02,-0.05,0.05,-0.01,-0.006\n"
    "8,62,2300,0.35,0.02,0.1,0.15,-0.1,-0.12,0.12,-0.02,-0.003\n";

// The buffer gets its full size first and each record is then encoded in place: record 1 starts at
// byte 64, and two animals fill 128 bytes.
std::string RecordsOf(const std::vector<AnimalRecord>& animals) {
  std::string bytes(animals.size() * kAnimalRecordBytes, '\0');
  for (size_t n = 0; n < animals.size(); ++n) {
    EncodeAnimalRecord(animals[n], reinterpret_cast<uint8_t*>(bytes.data() + n * 64));
  }
  return bytes;
}

TEST(AnimalUpload, TableBecomesTheRecordsOfTheImport) {
  const AnimalUpload u = ReadAnimalUpload("frogs.csv", kTable);
  ASSERT_TRUE(u.ok()) << u.error;
  EXPECT_EQ(u.animals, 2);
  EXPECT_EQ(u.fileBytes, RecordsOf(ParseAnimalCsv(kTable, "frogs.csv")));
  // Both sides of the comparison above go through ParseAnimalCsv and would agree on a shared
  // mistake, so two decoded values are also checked against the table text.
  const AnimalRecord first =
      DecodeAnimalRecord(reinterpret_cast<const uint8_t*>(u.fileBytes.data()));
  EXPECT_EQ(first.number, "7");
  EXPECT_EQ(first.cycleLength, 1800);
}

TEST(AnimalUpload, TableIsKnownByItsHeaderWhateverItsName) {
  // The three bytes in front are the UTF-8 byte order mark. The header must still be found behind
  // it, and the .txt name must not matter.
  const AnimalUpload u = ReadAnimalUpload("table.txt", "\xEF\xBB\xBF" + kTable);
  ASSERT_TRUE(u.ok()) << u.error;
  EXPECT_EQ(u.animals, 2);
}

TEST(AnimalUpload, AnimalFileIsTakenAsItIs) {
  const std::string bytes = RecordsOf(ParseAnimalCsv(kTable, "t"));
  const AnimalUpload u = ReadAnimalUpload("TIERE.DAT", bytes);
  ASSERT_TRUE(u.ok()) << u.error;
  EXPECT_EQ(u.fileBytes, bytes);
  EXPECT_EQ(u.animals, 2);
}

TEST(AnimalUpload, UnusableRecordsAreAllowedBesideUsableOnes) {
  std::vector<AnimalRecord> animals = ParseAnimalCsv(kTable, "t");
  // A cycle length of 0 makes record 2 unusable, but record 1 is enough for the file to be
  // accepted.
  animals[1].cycleLength = 0;
  EXPECT_TRUE(ReadAnimalUpload("TIERE.DAT", RecordsOf(animals)).ok());
}

struct Refusal {
  const char* name;
  std::string bytes;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// It prints the size instead of the content, which runs to 1048577 bytes in the largest case.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name << " of " << r.bytes.size() << " bytes";
}

class RefusedUpload : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedUpload, SaysWhyInOneLine) {
  const AnimalUpload u = ReadAnimalUpload(GetParam().name, GetParam().bytes);
  EXPECT_FALSE(u.ok());
  EXPECT_TRUE(u.fileBytes.empty());
  EXPECT_EQ(u.error, GetParam().error);
}

// If "1800" were missing, find would return npos and replace would throw std::out_of_range.
std::string WithCycle(const std::string& cycle) {
  std::string t = kTable;
  t.replace(t.find("1800"), 4, cycle);
  return t;
}

// Each record is unusable for its own reason, a zero cycle length and an empty number. The
// expected message gives only the first, counting records from 1.
std::string UnusableFile() {
  std::vector<AnimalRecord> animals = ParseAnimalCsv(kTable, "t");
  animals[0].cycleLength = 0;
  animals[1].number.clear();
  return RecordsOf(animals);
}

// With no bytes at all, the name decides between the table's message and the animal file's. The
// 100 bytes are one record and 36 left over. The huge file is also one byte past whole records, so
// its message shows that the size limit is reported first.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedUpload,
    ::testing::Values(
        Refusal{"bad.csv", WithCycle("abc"),
                "bad.csv: line 2, column 3 (cycleLength): not an integer 1..32767: \"abc\""},
        Refusal{"bad.csv", WithCycle("1..."),
                "bad.csv: line 2, column 3 (cycleLength): not an integer 1..32767: \"1...\""},
        Refusal{"bad.csv", "name,age\n1,2\n",
                "bad.csv: line 1, column 1: the header must be "
                "\"number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\""},
        Refusal{"empty.csv", "", "empty.csv: empty, the header line is missing"},
        Refusal{"head.csv", "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n",
                "head.csv: no animals in the table"},
        Refusal{"TIERE.DAT", "", "TIERE.DAT: no animal records (0 bytes)"},
        Refusal{"TIERE.DAT", std::string(100, '\7'),
                "TIERE.DAT: 100 bytes, not whole records of 64 bytes"},
        Refusal{"TIERE.DAT", UnusableFile(),
                "TIERE.DAT: no usable animal (record 1: cycle length 0)"},
        Refusal{"huge.dat", std::string(kMaxAnimalUploadBytes + 1, '\0'),
                "huge.dat: larger than 1048576 bytes, no animal file"}));

}  // namespace
}  // namespace chorvox
