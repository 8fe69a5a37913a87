// SPDX-License-Identifier: MIT
// `chorvox headless` end to end: the binary in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"
#include "support/run_binary.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using testing::BinaryRun;
using testing::ReadFile;
using testing::RunBinary;

bool IsPng(const std::string& path) {
  return ReadFile(path).substr(0, 8) == "\x89PNG\r\n\x1a\n";
}

std::string Line(const std::string& text, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

bool AllBlank(const std::string& text) {
  return text.find_first_not_of(" \n") == std::string::npos && !text.empty();
}

class HeadlessCommandTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_{true};
};

// The script runs out at the main menu: the start screen is written, exit 0.
TEST_F(HeadlessCommandTest, WritesTheScreenWhenTheScriptEnds) {
  const BinaryRun run = RunBinary("headless --keys '' --png start.png --text start.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(IsPng("start.png"));
  const std::string text = ReadFile("start.txt");
  EXPECT_EQ(testing::CountLines(text), 25);
  EXPECT_NE(Line(text, 1).find("CHORVOX by "), std::string::npos) << text;
  EXPECT_NE(text.find("Chorusing"), std::string::npos) << text;
}

// The program ends first (Quit): its exit code, and the cleared screen is still written.
TEST_F(HeadlessCommandTest, ProgramEndingFirstGivesItsExitCode) {
  const BinaryRun run = RunBinary("headless --keys 'Q' --png quit.png --text quit.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(IsPng("quit.png"));
  EXPECT_TRUE(AllBlank(ReadFile("quit.txt")));
}

// A failed file operation in the program: its error number, one line naming the file.
// (A directory where the saved screen goes cannot be written, not even by root.)
TEST_F(HeadlessCommandTest, FileErrorOfTheProgramGivesItsErrorNumber) {
  fs::create_directory("SCHIRM.TMP");
  const BinaryRun run = RunBinary("headless --keys 'C P' --text err.txt");
  EXPECT_EQ(run.exitCode, EISDIR) << run.err;
  EXPECT_EQ(testing::CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("SCHIRM.TMP"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists("err.txt"));
}

TEST_F(HeadlessCommandTest, BadKeyTokenIsAUsageError) {
  const BinaryRun run = RunBinary("headless --keys 'Enter Bogus' --png bad.png");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(testing::CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("Bogus"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("bad.png"));
}

TEST_F(HeadlessCommandTest, MissingWorkdirIsAUsageError) {
  const BinaryRun run = RunBinary("headless --workdir no-such-dir --png x.png");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(testing::CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("no-such-dir"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("x.png"));
}

TEST_F(HeadlessCommandTest, UnreadableKeysFileGivesItsErrorNumber) {
  fs::create_directory("keys.d");
  const BinaryRun run = RunBinary("headless --keys-file keys.d");
  EXPECT_EQ(run.exitCode, EISDIR) << run.err;
  EXPECT_EQ(testing::CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("keys.d"), std::string::npos) << run.err;
}

// Output paths count from where the command started; the program runs in --workdir.
TEST_F(HeadlessCommandTest, OutputsAreRelativeToTheStartingDirectory) {
  fs::create_directory("wd");
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    if (fs::exists(name)) fs::copy_file(name, fs::path("wd") / name);
  }
  fs::create_directory("out");
  const BinaryRun run = RunBinary("headless --workdir wd --png out/s.png --text out/s.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(IsPng("out/s.png"));
  EXPECT_TRUE(fs::exists("out/s.txt"));
  EXPECT_FALSE(fs::exists("wd/out"));
}

// The key file plays first, then --keys: Q from the file quits before C could open a menu.
TEST_F(HeadlessCommandTest, KeysFilePlaysBeforeKeys) {
  { std::ofstream("keys.txt") << "Q\n"; }
  BinaryRun run = RunBinary("headless --keys-file keys.txt --keys 'C' --text a.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(AllBlank(ReadFile("a.txt")));
  { std::ofstream("keys.txt") << "C\n"; }
  run = RunBinary("headless --keys-file keys.txt --keys 'Q' --text b.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string text = ReadFile("b.txt");
  EXPECT_FALSE(AllBlank(text));
  EXPECT_NE(Line(text, 1).find("CHORVOX by "), std::string::npos) << text;
}

}  // namespace
}  // namespace chorvox
