// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

// Runs the helpfile subcommands as separate processes in a scratch directory and judges them by
// exit code, files left behind and printed text. Each run passes through one helper that joins
// both output streams. The second test builds a help file first, and its later steps read that
// file.
struct Result {
  int exitCode;
  std::string out;  // standard output and standard error
};

Result RunChorvox(const std::string& args) {
  const chorvox::testing::BinaryRun run = chorvox::testing::RunBinary(args);
  return {run.exitCode, run.out + run.err};
}

TEST(HelpfileCommand, BuildRefusesWithLineNumberAndWritesNothing) {
  chorvox::testing::ScratchDir dir(false);
  // The broken link stands on the third line, so the message has to start its position with
  // bad.txt:3:.
  std::ofstream("bad.txt") << "== 1 T\nfine\nlink@009 broken\n";
  const Result r = RunChorvox("helpfile build bad.txt -o OUT.HLP");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("bad.txt:3:"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("OUT.HLP"));
}

TEST(HelpfileCommand, BuildCheckAndPages) {
  chorvox::testing::ScratchDir dir(false);
  std::ofstream("ok.txt") << "== 1 Théma\nFirst sentence.#Second sentence.#\n";
  ASSERT_EQ(RunChorvox("helpfile build ok.txt -o OUT.HLP").exitCode, 0);
  // A single topic gives exactly 2 * 4137 = 8274 bytes.
  EXPECT_EQ(std::filesystem::file_size("OUT.HLP"), 2u * 4137);
  const Result check = RunChorvox("helpfile check OUT.HLP");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  const Result pages = RunChorvox("helpfile pages --file OUT.HLP --topic 1 --width 30");
  ASSERT_EQ(pages.exitCode, 0) << pages.out;
  // The parsed text includes standard error, so a stray message there would make the parse throw.
  const auto j = nlohmann::json::parse(pages.out);
  EXPECT_EQ(j["topic"], 1);
  EXPECT_EQ(j["width"], 30);
  EXPECT_EQ(j["lastRecord"], 5);
  EXPECT_EQ(j["records"][0], "Théma");
  EXPECT_EQ(j["records"][1], "▀▀▀▀");
  EXPECT_EQ(j["records"][4], "Second sentence.");
  // The file holds topic 1 alone, so topic 7 is not found.
  EXPECT_EQ(RunChorvox("helpfile pages --file OUT.HLP --topic 7 --width 30").exitCode, 5);
  EXPECT_EQ(RunChorvox("helpfile pages --file OUT.HLP --topic 1 --width 0").exitCode, 2);
  EXPECT_EQ(RunChorvox("helpfile check MISSING.HLP").exitCode, 2);  // ENOENT
}

}  // namespace
}  // namespace chorvox
