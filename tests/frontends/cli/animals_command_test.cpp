// SPDX-License-Identifier: MIT
// The animals tools run as the shipped binary does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;

using chorvox::testing::ReadFile;
using chorvox::testing::WriteFile;

struct Result {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Joins the two streams with standard output first and standard error after it, not in the order
// the program wrote them. A test may therefore search the text for a message, but must not read
// anything into where it stands.
Result RunCli(const std::string& args) {
  const chorvox::testing::BinaryRun run = chorvox::testing::RunBinary(args);
  return {run.exitCode, run.out + run.err};
}

// The messages under test count columns from 1 in this order: cycleLength is column 3, a0 is 5, b0
// is 9 and b3 is 12. It is a std::string so that literals can be joined to it with +.
const std::string kHeader = "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n";
const std::string kGoodRow = "5,70,2000,0.5,0.01,0.2,0.1,-0.05,-0.4,0.4,-0.01,0\n";

TEST(AnimalsCli, ShippedTableSurvivesExportAndImport) {
  testing::ScratchDir dir(false);
  const std::string csv = std::string(CHORVOX_SOURCE_DIR) + "/data/animals.csv";
  ASSERT_EQ(RunCli("animals import " + csv + " -o T1.DAT").exitCode, 0);
  const std::string first = ReadFile("T1.DAT");
  // A lower bound, so the shipped table may grow. Records take 64 bytes each, so 20 animals make
  // 1280 bytes.
  EXPECT_GE(first.size(), 20u * 64u);
  EXPECT_EQ(first.size() % 64, 0u);
  ASSERT_EQ(RunCli("animals export T1.DAT -o back.csv").exitCode, 0);
  ASSERT_EQ(RunCli("animals import back.csv -o T2.DAT").exitCode, 0);
  // Comparing the binary files shows that export prints enough digits for import to get back the
  // very same stored bytes.
  EXPECT_EQ(ReadFile("T2.DAT"), first);
  // Exporting to standard output gives the same table.
  EXPECT_EQ(RunCli("animals export T2.DAT").output, ReadFile("back.csv"));
  const Result check = RunCli("animals check T1.DAT");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  // The check prints one line per record, good or bad: 1280 bytes would need 20 newlines.
  EXPECT_EQ(std::count(check.output.begin(), check.output.end(), '\n'),
            static_cast<long>(first.size() / 64));
}

TEST(AnimalsCli, ImportWritesTheRecordsAndQuotedTexts) {
  testing::ScratchDir dir(false);
  // The header ends in LF, a blank CR LF line follows, and then comes a row ending in CR LF. The
  // reader must skip the byte-order mark and the blank line, and keep the space inside the quoted
  // cell.
  WriteFile("a.csv",
            "\xEF\xBB\xBF" + kHeader + "\r\n" + "\" 7\",\xC3\xA4,1000,0.3,1,2,0,0,0,0,0,-1\r\n");
  ASSERT_EQ(RunCli("animals import a.csv -o A.DAT").exitCode, 0);
  const std::string bytes = ReadFile("A.DAT");
  ASSERT_EQ(bytes.size(), 64u);
  // The length 16 is passed because the literal holds zero bytes, at the first of which a plain
  // conversion would stop. Each text takes four bytes, a length and up to three padded characters.
  // The cycle length follows at offset 8, low byte first, and the discontinuity at offset 10.
  const std::string expected =
      std::string("\x02 7\0\x01\x84\0\0\xE8\x03\x7F\x9A\x99\x99\x99\x19", 16);
  EXPECT_EQ(bytes.substr(0, 16), expected);
  // Eight reals of 6 bytes follow from offset 16, so b3 starts at 16 + 7 * 6 = 58 and ends the
  // record at 64.
  EXPECT_EQ(bytes.substr(16, 6), std::string("\x81\0\0\0\0\0", 6));    // a0 = 1
  EXPECT_EQ(bytes.substr(58, 6), std::string("\x81\0\0\0\0\x80", 6));  // b3 = -1
  const Result exported = RunCli("animals export A.DAT");
  // Export has to put the quotes back and return the character to UTF-8. The search stops after
  // the cycle length, so the way the reals are printed is left open.
  EXPECT_NE(exported.output.find("\" 7\",\xC3\xA4,1000,"), std::string::npos) << exported.output;
}

struct ErrorCase {
  const char* what;
  std::string csv;
  const char* where;  // expected in the message
};

TEST(AnimalsCli, ImportRefusesBadTablesWithoutWritingAnything) {
  std::string fiftyOne = kHeader;
  for (int i = 0; i < 51; ++i) fiftyOne += kGoodRow;
  // A missing column is reported at the place where it should stand, 12, and a surplus one at the
  // first place too many, 13. Once the header has been read, messages about a cell also give the
  // column's name.
  const ErrorCase cases[] = {
      {"wrong header", "number,intensity,cycle,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n" + kGoodRow,
       "line 1, column 3"},
      {"header short of a column",
       "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2\n", "line 1, column 12"},
      {"row short of a column",
       kHeader + kGoodRow + "5,70,2000,0.5,0.01,0.2,0.1,-0.05,-0.4,0.4,-0.01\n",
       "line 3, column 12"},
      {"row with a column too many", kHeader + "5,70,2000,0.5,0,0,0,0,0,0,0,0,9\n",
       "line 2, column 13"},
      {"number of 4 characters", kHeader + "1234,70,2000,0.5,0,0,0,0,0,0,0,0\n",
       "line 2, column 1 (number)"},
      {"empty number", kHeader + ",70,2000,0.5,0,0,0,0,0,0,0,0\n", "line 2, column 1 (number)"},
      {"character outside code page 437", kHeader + "5,\xE2\x82\xAC,2000,0.5,0,0,0,0,0,0,0,0\n",
       "line 2, column 2 (intensity)"},
      {"cycle length 0", kHeader + kGoodRow + "5,70,0,0.5,0,0,0,0,0,0,0,0\n",
       "line 3, column 3 (cycleLength)"},
      {"cycle length 32768", kHeader + "5,70,32768,0.5,0,0,0,0,0,0,0,0\n",
       "line 2, column 3 (cycleLength)"},
      {"cycle length not an integer", kHeader + "5,70,2000.5,0.5,0,0,0,0,0,0,0,0\n",
       "line 2, column 3 (cycleLength)"},
      {"discontinuity outside 0..1", kHeader + "5,70,2000,1.5,0,0,0,0,0,0,0,0\n",
       "line 2, column 4 (discontinuity)"},
      {"not a number", kHeader + "5,70,2000,0.5,0,0,x1,0,0,0,0,0\n", "line 2, column 7 (a2)"},
      {"not finite", kHeader + "5,70,2000,0.5,0,0,0,0,nan,0,0,0\n", "line 2, column 9 (b0)"},
      {"beyond the 6-byte range", kHeader + "5,70,2000,0.5,0,0,0,0,0,0,0,1e39\n",
       "line 2, column 12 (b3)"},
      {"empty real", kHeader + "5,70,2000,0.5,,0,0,0,0,0,0,0\n", "line 2, column 5 (a0)"},
      {"51 animals", fiftyOne, "line 52"},
      {"unclosed quote", kHeader + "\"5,70,2000,0.5,0,0,0,0,0,0,0,0\n", "line 2"},
  };
  // Each case gets its own directory, so a file left by one cannot hide or cause a failure in the
  // next.
  for (const ErrorCase& c : cases) {
    testing::ScratchDir dir(false);
    WriteFile("bad.csv", c.csv);
    const Result r = RunCli("animals import bad.csv -o OUT.DAT");
    // On Linux ENOENT is 2 as well, so the exit code alone does not tell a refused table from one
    // that could not be opened. The message check below does.
    EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.where), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_FALSE(fs::exists("OUT.DAT")) << c.what;
    // Only bad.csv may remain, which also catches a temporary file left under some other name.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << c.what;
  }
}

TEST(AnimalsCli, ImportLeavesAnExistingFileAloneOnError) {
  testing::ScratchDir dir(false);
  WriteFile("OUT.DAT", "old");
  // 99999 is above the largest cycle length, 32767, so the import fails after its output name is
  // known but must not have emptied that file by then.
  WriteFile("bad.csv", kHeader + "5,70,99999,0.5,0,0,0,0,0,0,0,0\n");
  EXPECT_EQ(RunCli("animals import bad.csv -o OUT.DAT").exitCode, 2);
  EXPECT_EQ(ReadFile("OUT.DAT"), "old");
}

TEST(AnimalsCli, MissingFileEndsWithTheErrorNumber) {
  testing::ScratchDir dir(false);
  const Result r = RunCli("animals check NONE.DAT");
  // The exit code is the system's error number itself, not a general failure code.
  EXPECT_EQ(r.exitCode, ENOENT);
  EXPECT_NE(r.output.find("NONE.DAT"), std::string::npos);
}

TEST(AnimalsCli, CheckNamesUnusableRecords) {
  testing::ScratchDir dir(false);
  WriteFile("a.csv", kHeader + kGoodRow);
  ASSERT_EQ(RunCli("animals import a.csv -o A.DAT").exitCode, 0);
  std::string bytes = ReadFile("A.DAT");
  std::string spoilt = bytes;
  // The good row's 2000 fills both bytes of the field (0x07D0), so both have to be cleared to make
  // it 0.
  spoilt[8] = 0;  // cycle length 0
  spoilt[9] = 0;
  // The good record comes first and the spoilt one second, so the check has to go on and judge
  // each record by itself.
  WriteFile("B.DAT", bytes + spoilt);
  const Result r = RunCli("animals check B.DAT");
  // 1 means that the check ran and found bad records, as opposed to the 2 of a refused import.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("ok\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("cycle length 0\n"), std::string::npos) << r.output;
}

// What import would refuse is not "ok" in a check either: a discontinuity outside 0..1.
TEST(AnimalsCli, CheckHoldsRecordsToWhatImportTakes) {
  testing::ScratchDir dir(false);
  WriteFile("a.csv", kHeader + kGoodRow);
  ASSERT_EQ(RunCli("animals import a.csv -o A.DAT").exitCode, 0);
  const std::string good = ReadFile("A.DAT");
  for (const std::string& real6 : {std::string("\x81\0\0\0\0\x40", 6),     // 1.5
                                   std::string("\x7F\0\0\0\0\x80", 6)}) {  // -0.25
    std::string spoilt = good;
    // The bytes are patched in place because import would refuse these values, so no table could
    // produce such a record.
    spoilt.replace(10, 6, real6);
    WriteFile("D.DAT", good + spoilt);
    const Result check = RunCli("animals check D.DAT");
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find("  ok\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("  discontinuity outside 0..1\n"), std::string::npos)
        << check.output;
    // The same record as a table row is refused by import.
    ASSERT_EQ(RunCli("animals export D.DAT -o d.csv").exitCode, 0);
    EXPECT_EQ(RunCli("animals import d.csv -o E.DAT").exitCode, 2);
  }
}

// A table with thousands of bad rows names its first 20 problems and counts the rest; a huge
// cell is quoted by its start only.
TEST(AnimalsCli, ImportNamesTheFirstProblemsAndCountsTheRest) {
  testing::ScratchDir dir(false);
  std::string csv = kHeader;
  for (int i = 0; i < 3000; ++i) csv += "5,70,99999,0.5,0,0,0,0,0,0,0,0\n";
  csv += "6,70,1000," + std::string(100000, '7') + "x,0,0,0,0,0,0,0,0\n";
  WriteFile("bad.csv", csv);
  // RunCli would mix in standard output, and the counts below concern standard error alone.
  const testing::BinaryRun r = testing::RunBinary("animals import bad.csv -o OUT.DAT");
  EXPECT_EQ(r.exitCode, 2);
  // 20 named problems, the line that counts the rest and the closing "no output written" make 22.
  // Of 3000 + 1 + 1 = 3002 problems, 2982 are left uncounted by name.
  EXPECT_EQ(testing::CountLines(r.err), 22) << r.err.substr(0, 2000);
  // 3000 rows with a bad cycle length, the last row's discontinuity, and too many animals.
  EXPECT_NE(r.err.find("chorvox: bad.csv: 2982 more problems\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("chorvox: no output written\n"), std::string::npos);
  EXPECT_LT(r.err.size(), 4000u);
  EXPECT_FALSE(std::filesystem::exists("OUT.DAT"));
  // In the table above the huge cell falls among the problems that are only counted. Here it is
  // the first one, so its shortened quote gets printed. The size given covers the 100000 sevens
  // and the x.
  WriteFile("long.csv", kHeader + "6,70,1000," + std::string(100000, '7') + "x,0,0,0,0,0,0,0,0\n");
  const testing::BinaryRun longCell = testing::RunBinary("animals import long.csv -o OUT.DAT");
  EXPECT_NE(
      longCell.err.find(": not a number: \"77777777777777777777777777777777...\" (100001 bytes)"),
      std::string::npos)
      << longCell.err;
}

}  // namespace
}  // namespace chorvox
