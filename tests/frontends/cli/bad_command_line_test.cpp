// SPDX-License-Identifier: MIT
// Mistakes on the command line: each ends with its exit code and one clear line.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

// In a working directory that holds the tests' TIERE.DAT (24 records) and CHORVOX.HLP.
BinaryRun RunCli(const std::string& args) {
  ScratchDir dir;
  return RunBinary(args);
}

TEST(BadCommandLine, EveryMistakeExitsWithItsCodeAndOneMessage) {
  const std::string nowhere = "/nonexistent-chorvox-dir/T.DAT";
  struct Case {
    const char* args;
    int exitCode;
    std::string firstLine;
  };
  const Case cases[] = {
      {"bogus", 2, "chorvox: unknown subcommand 'bogus' (see --help)"},
      {"analyze --bogus", 2,
       "chorvox: The following argument was not expected: --bogus (see --help)"},
      {"analyze --a 1", 2, "chorvox: --b is required"},
      {"analyze --a 99 --b 1", 2,
       "chorvox: --a: TIERE.DAT has no animal record 99 (records 1..24)"},
      {"analyze --a 0 --b 1", 2, "chorvox: --a: TIERE.DAT has no animal record 0 (records 1..24)"},
      {"analyze --a x --b 1", 2,
       "chorvox: --a: 'x' is neither a record number of the animal file nor periodic:MS"},
      {"analyze --a 1 --b periodic:abc", 2,
       "chorvox: --b: 'periodic:abc': the periodic cycle length must be a whole number of "
       "1..32767 ms"},
      {"analyze --a periodic:0 --b 1", 2,
       "chorvox: --a: 'periodic:0': the periodic cycle length must be a whole number of "
       "1..32767 ms"},
      {"sweep --a 1 --b 2 --min 0.1 --max 2", 2,
       "chorvox: --min and --max must lie in 0.3..2 with --min below --max (they are 0.1 and 2)"},
      {"sweep --a 1 --b 2 --min 1.5 --max 1.5", 2,
       "chorvox: --min and --max must lie in 0.3..2 with --min below --max (they are 1.5 and "
       "1.5)"},
      {"sweep --a 1 --b 2 --steps 5x", 2,
       "chorvox: --steps: '5x' is not a whole number of 1..100000"},
      {"sweep --a 1 --b 2 --steps 0", 2,
       "chorvox: --steps: '0' is not a whole number of 1..100000"},
      {"analyze --a 1 --b 2 --animals /nonexistent-chorvox-dir/T.DAT", 2,
       "chorvox: " + nowhere + ": No such file or directory (error 2)"},
      {"analyze --a 1 --b 2 -o TIERE.DAT/out.json", 20,
       "chorvox: TIERE.DAT/out.json: Not a directory (error 20)"},
      {"helpfile build /nonexistent-chorvox-dir/help.txt -o x.hlp", 2,
       "chorvox: /nonexistent-chorvox-dir/help.txt: No such file or directory (error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const BinaryRun r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine) << r.err;
  }
}

}  // namespace
}  // namespace chorvox::testing
