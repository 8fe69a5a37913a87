// SPDX-License-Identifier: MIT
// No input can exhaust the machine: an endless file as each kind of input ends in one line
// within a small memory limit, and a simulation of very many steps keeps its memory flat.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

// The address sanitizer reserves far more address space than any limit here would allow.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Shell text before the command: a memory limit of its own (300 MB of address space).
std::string MemoryLimit() {
  return kSanitized ? std::string() : std::string("ulimit -v 300000;");
}

struct Case {
  const char* args;
  int exitCode;
  const char* line;  // the start of the one line on standard error
};

TEST(EndlessInput, EachKindEndsInOneLineWithinSmallMemory) {
  ScratchDir dir;
  // A recording of one channel for the schedule to go with.
  ASSERT_EQ(RunBinary("simulate --a 1 --b 2 --steps 400 --audio rec.wav").exitCode, 0);
  const Case cases[] = {
      {"headless --keys-file /dev/zero", 27,
       "chorvox: /dev/zero: larger than 1048576 bytes (error 27)"},
      {"animals import /dev/zero -o OUT.DAT", 27,
       "chorvox: /dev/zero: larger than 1048576 bytes (error 27)"},
      {"animals export /dev/zero -o OUT.csv", 0,
       "chorvox: /dev/zero: more than 50 records; the program offers the first 50"},
      {"animals check /dev/zero", 1,
       "chorvox: /dev/zero: more than 50 records; the program offers the first 50"},
      {"helpfile build /dev/zero -o OUT.HLP", 27,
       "chorvox: /dev/zero: larger than 4194304 bytes (error 27)"},
      {"helpfile check /dev/zero", 27, "chorvox: /dev/zero: larger than 4137000 bytes (error 27)"},
      {"animals fit /dev/zero --number 9", 27,
       "chorvox: /dev/zero: larger than 4194304 bytes (error 27)"},
      // Read as a stream up to its 50 records, whose numbers are all empty.
      {"analyze --animals /dev/zero --a 1 --b 2", 2, "chorvox: oscillator A: no number"},
      {"calls detect /dev/zero", 2, "chorvox: /dev/zero: not a regular file"},
      {"playback table rec.wav --stimuli /dev/zero", 27,
       "chorvox: /dev/zero: larger than 4194304 bytes (error 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const BinaryRun run = RunBinary(c.args, MemoryLimit(), "/dev/null");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.line);
  }
  EXPECT_FALSE(std::filesystem::exists("OUT.DAT"));
  EXPECT_FALSE(std::filesystem::exists("OUT.HLP"));
}

// The largest amount of memory the child used, in kilobytes.
long PeakKilobytes(const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return usage.ru_maxrss;
}

TEST(LongSimulation, MemoryStaysFlatInTheNumberOfSteps) {
  ScratchDir dir;
  // A calls at every step; with the coupling on, B is stimulated at every one of them: two
  // events a step, 200 million in the CSV, which is written as the steps run. The JSON runs
  // the steps once for its calls and once for its stimuli.
  const bool sanitized = kSanitized;
  for (const auto& [format, steps] :
       {std::pair<std::string, std::string>{"csv", sanitized ? "10000000" : "100000000"},
        {"json", sanitized ? "1000000" : "10000000"}}) {
    SCOPED_TRACE(format);
    const long kb = PeakKilobytes(std::string("exec '") + CHORVOX_BINARY +
                                  "' simulate --a periodic:1 --b periodic:300 --coupling-on-at 0 "
                                  "--steps " +
                                  steps + " --format " + format + " -o /dev/null");
    EXPECT_LT(kb, (kSanitized ? 200 : 100) * 1024);
  }
}

}  // namespace
}  // namespace chorvox::testing
