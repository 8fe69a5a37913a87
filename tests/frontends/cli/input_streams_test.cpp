// SPDX-License-Identifier: MIT
// Every command's input may be a stream: standard input, a pipe the shell names (<(...)) and
// a FIFO with a writer give what the same input as a regular file gives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

// A command with {in} where its input goes, and the file that is its input.
struct Reader {
  const char* args;
  const char* file;
  bool namesTheInput = false;  // its output starts with the input's name
};

struct Result {
  int exitCode = -1;
  std::string out;
};

// Runs `script` with bash, $CHORVOX naming the binary, standard output caught.
Result RunShell(const std::string& script) {
  const std::string command =
      std::string("CHORVOX='") + CHORVOX_BINARY + "' bash -c '" + script + "' > out.bin";
  const int status = std::system(command.c_str());
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile("out.bin");
  fs::remove("out.bin");
  return r;
}

std::string With(const char* args, const std::string& input) {
  std::string text = args;
  text.replace(text.find("{in}"), 4, input);
  return "$CHORVOX " + text;
}

TEST(InputStreams, GiveWhatTheFileGives) {
  ScratchDir dir;
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "tests/support/animals.csv", "animals.csv");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/playback-example.csv", "playback.csv");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/help.txt", "help.txt");
  WriteFile("keys.txt", "C P N Enter\nEnter\n");
  const Reader readers[] = {
      {"analyze --animals {in} --a 1 --b 2", "TIERE.DAT"},  // read once for both oscillators
      {"render --screen prc --animals {in} --a 1 --b 3 -o -", "TIERE.DAT"},
      {"animals export {in}", "TIERE.DAT"},
      {"animals check {in}", "TIERE.DAT"},
      {"animals import {in} -o -", "animals.csv"},
      {"animals fit {in} --number 9", "playback.csv"},
      {"helpfile build {in} -o -", "help.txt"},
      {"helpfile check {in}", "CHORVOX.HLP", true},
      {"helpfile pages --file {in} --topic 12 --width 40", "CHORVOX.HLP"},
      {"headless --keys-file {in} --text -", "keys.txt"},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.args);
    const Result expected = RunShell(With(r.args, r.file));
    ASSERT_EQ(expected.exitCode, 0);
    ASSERT_FALSE(expected.out.empty());
    const std::string file = r.file;
    for (const std::string& stream :
         {"cat " + file + " | " + With(r.args, "/dev/stdin"), With(r.args, "<(cat " + file + ")"),
          "mkfifo fifo; cat " + file + " > fifo & " + With(r.args, "fifo") + "; rm fifo"}) {
      SCOPED_TRACE(stream);
      const Result got = RunShell(stream);
      EXPECT_EQ(got.exitCode, 0);
      if (r.namesTheInput) {
        EXPECT_EQ(got.out.substr(got.out.find(':')), expected.out.substr(file.size()));
      } else {
        EXPECT_EQ(got.out, expected.out);
      }
    }
  }
}

}  // namespace
}  // namespace chorvox::testing
