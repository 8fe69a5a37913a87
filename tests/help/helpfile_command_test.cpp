/*
 * Runs the built chorvox binary through the shell and checks its helpfile subcommands from
 * outside. RunChorvox returns exit code and output, which the tests compare with the files left on
 * disk. The second test is a chain: build writes OUT.HLP, and the later check and pages calls read
 * it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/program_run.h"

namespace chorvox {
namespace {

struct Result {
  int exitCode;
  std::string out;
};

// The shell folds standard error into the pipe, so diagnostics land in out too and can be searched
// or printed on failure.
Result RunChorvox(const std::string& args) {
  const std::string cmd = std::string(CHORVOX_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), out};
}

TEST(HelpfileCommand, BuildRefusesWithLineNumberAndWritesNothing) {
  chorvox::testing::ScratchDir dir(false);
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
  EXPECT_EQ(std::filesystem::file_size("OUT.HLP"), 2u * 4137);
  const Result check = RunChorvox("helpfile check OUT.HLP");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  const Result pages = RunChorvox("helpfile pages --file OUT.HLP --topic 1 --width 30");
  ASSERT_EQ(pages.exitCode, 0) << pages.out;
  const auto j = nlohmann::json::parse(pages.out);
  EXPECT_EQ(j["topic"], 1);
  EXPECT_EQ(j["width"], 30);
  EXPECT_EQ(j["lastRecord"], 5);
  EXPECT_EQ(j["records"][0], "Théma");
  // Underlines count characters, not UTF-8 bytes: Théma has five characters in six bytes, and gets
  // four blocks.
  EXPECT_EQ(j["records"][1], "▀▀▀▀");
  EXPECT_EQ(j["records"][4], "Second sentence.");
  EXPECT_EQ(RunChorvox("helpfile pages --file OUT.HLP --topic 7 --width 30").exitCode, 5);
  EXPECT_EQ(RunChorvox("helpfile pages --file OUT.HLP --topic 1 --width 0").exitCode, 2);
  EXPECT_EQ(RunChorvox("helpfile check MISSING.HLP").exitCode, 2);  // ENOENT
}

}  // namespace
}  // namespace chorvox
