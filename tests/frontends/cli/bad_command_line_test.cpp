// SPDX-License-Identifier: MIT
// Mistakes on the command line: each ends with its exit code and one clear line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

// In a working directory that holds the tests' TIERE.DAT (24 records) and CHORVOX.HLP.
BinaryRun RunCli(const std::string& args) {
  // The directory object must outlive the run: the result is built before `dir` is destroyed at
  // the closing brace. As a local it is also made anew on each call, so every row of the table
  // below starts from its own directory.
  ScratchDir dir;
  return RunBinary(args);
}

TEST(BadCommandLine, EveryMistakeExitsWithItsCodeAndOneMessage) {
  // The same path is spelled out inside the rows' argument strings, which are plain literals and
  // cannot be joined with this string. Change both together, or the expected message names another
  // file than the command does.
  const std::string nowhere = "/nonexistent-chorvox-dir/T.DAT";
  struct Case {
    // One string for the whole command line, with shell-style quoting: the quotes around
    // 'wait:0x1' in the last row are absent from the message it expects.
    const char* args;
    int exitCode;
    std::string firstLine;
  };
  // Every row but one expects 2, which covers both usage mistakes and a missing input file (system
  // error 2). The exception asks for an output below TIERE.DAT, a regular file, so the system's
  // error 20 becomes the exit code. Rows sit at the edges of the rules: records 0 and 99 lie on
  // either side of 1..24, and --min 1.5 with --max 1.5 shows that equal bounds are refused. The
  // range for --steps depends on the subcommand: sweep starts at 1, simulate at 0.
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
      // One number syntax: decimal with an optional sign, never hexadecimal.
      {"helpfile pages --file CHORVOX.HLP --topic -1 --width 40", 2,
       "chorvox: --topic: '-1' is not a whole number of 0..999"},
      {"helpfile pages --file CHORVOX.HLP --topic 0x1 --width 40", 2,
       "chorvox: --topic: '0x1' is not a whole number of 0..999"},
      {"helpfile pages --file CHORVOX.HLP --topic 1 --width 0b101", 2,
       "chorvox: --width: '0b101' is not a whole number of 1..80"},
      {"simulate --a 1 --b 2 --steps 0x10", 2,
       "chorvox: --steps: '0x10' is not a whole number of 0..1000000000"},
      {"simulate --a 1 --b 2 --steps 10 --coupling-on-at 0x5", 2,
       "chorvox: --coupling-on-at: '0x5' is not a whole number of 0..1000000000"},
      {"sweep --a 1 --b 2 --steps 0x20", 2,
       "chorvox: --steps: '0x20' is not a whole number of 1..100000"},
      {"sweep --a 1 --b 2 --min 0x1p-1", 2, "chorvox: --min: '0x1p-1' is not a number"},
      {"render --screen prc --a 1 --b 2 --scale 0x2 -o x.png", 2,
       "chorvox: --scale: '0x2' is not a whole number of 1..8"},
      {"headless --keys 'wait:0x1'", 2, "chorvox: bad wait in key script: wait:0x1"},
  };
  for (const Case& c : cases) {
    // The checks below do not stop the loop, so a failure needs the arguments beside it to tell
    // which row it belongs to.
    SCOPED_TRACE(c.args);
    const BinaryRun r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // Messages belong on standard error alone; a mistake must leave nothing in output that may be
    // piped or redirected.
    EXPECT_EQ(r.out, "");
    // Only the text before the first newline is compared. With no newline, find gives npos and
    // substr takes the whole text. The full error output is printed on failure.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine) << r.err;
  }
}

TEST(BadCommandLine, SignedDecimalNumbersAreTaken) {
  ScratchDir dir;
  // The unsigned spelling serves as the reference, so no expected output is stored here, but two
  // equal runs have to print the same bytes.
  EXPECT_EQ(RunBinary("simulate --a 1 --b 2 --steps +10").out,
            RunBinary("simulate --a 1 --b 2 --steps 10").out);
  EXPECT_EQ(RunBinary("helpfile pages --file CHORVOX.HLP --topic +12 --width +40").out,
            RunBinary("helpfile pages --file CHORVOX.HLP --topic 12 --width 40").out);
}

// Outside bytes in an error line are shown printable: escape sequences and bytes that are no
// UTF-8 as \xNN, a long token cut after 32 characters.
TEST(BadCommandLine, EchoedBytesCannotActOnTheTerminal) {
  const std::string x40(40, 'x');
  struct Case {
    // One element for each argument, so control bytes, brackets and semicolons need no quoting in
    // the table.
    std::vector<std::string> args;
    std::string line;
  };
  // "\x1b" in the arguments is a single byte, while "\\x1b" in the expected line is four printable
  // characters. The third row mixes both outcomes: ff and fe are escaped, but c3 a4 is valid UTF-8
  // and stays as it is. In the second row 32 of the 40 characters remain, followed by "...".
  const Case cases[] = {
      {{"analyze", "--a", "\x1b[2J\x1b[31mred", "--b", "1"},
       "chorvox: --a: '\\x1b[2J\\x1b[31mred' is neither a record number of the animal file nor "
       "periodic:MS"},
      {{"analyze", "--a", x40, "--b", "1"},
       "chorvox: --a: '" + x40.substr(0, 32) +
           "...' is neither a record number of the animal file nor periodic:MS"},
      {{"analyze", "--a", "\xff\xfe\xc3\xa4", "--b", "1"},
       "chorvox: --a: '\\xff\\xfe\xc3\xa4' is neither a record number of the animal file nor "
       "periodic:MS"},
      {{"analyze", "--a", "1", "--b", "2", "--animals", "no\x07where\x1b]0;x"},
       "chorvox: no\\x07where\\x1b]0;x: No such file or directory (error 2)"},
      {{"\x1b]0;title\x07"}, "chorvox: unknown subcommand '\\x1b]0;title\\x07' (see --help)"},
      {{"analyze", "--bo\x1bgus"},
       "chorvox: The following argument was not expected: --bo\\x1bgus (see --help)"},
      {{"animals", "fit", "play.csv", "--number", "\x1b[5m"},
       "chorvox: --number: a control character is no part of a name"},
      {{"headless", "--keys", "\x1b[2J"}, "chorvox: unknown key in key script: \\x1b[2J"},
  };
  for (const Case& c : cases) {
    // Traces the expected line rather than the arguments, whose raw bytes would reach the terminal
    // of whoever runs the test.
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    const BinaryRun r = RunBinaryArgs(c.args);
    EXPECT_EQ(r.exitCode, 2);
    // Compares the entire error output, so a second line or an unescaped byte anywhere fails.
    EXPECT_EQ(r.err, c.line + "\n");
  }
}

// A table cell holding an escape sequence and a NUL: the whole report, printable.
TEST(BadCommandLine, TableCellIsShownWholeAndPrintable) {
  ScratchDir dir;
  using namespace std::string_literals;
  WriteFile("bad.csv",
            "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n"
            "1,60,2000,\x1b[2J\0x,0,0,0,0,0,0,0,0\n"s);
  const BinaryRun import = RunBinary("animals import bad.csv -o T.DAT");
  EXPECT_EQ(import.exitCode, 2);
  EXPECT_EQ(import.err,
            "chorvox: bad.csv: line 2, column 4 (discontinuity): not a number: "
            "\"\\x1b[2J\\x00x\"\nchorvox: no output written\n");
  // Here the NUL is the last byte of the cell, so a report that stopped at it would lack the final
  // \x00.
  WriteFile("play.csv", "phase,cycle\n0.5,\x1b[1m\0\n"s);
  const BinaryRun fit = RunBinary("animals fit play.csv --number 9 --cycle 2000");
  EXPECT_EQ(fit.exitCode, 2);
  EXPECT_EQ(fit.err,
            "chorvox: play.csv: line 2, column 2 (cycle): not a number: \"\\x1b[1m\\x00\"\n");
}

// Editors save key files with a byte-order mark; it is no key.
TEST(BadCommandLine, KeyFileByteOrderMarkIsSkipped) {
  ScratchDir dir;
  // The mark and the keys are separate literals because C is a hexadecimal digit: written
  // together, "\xBFC" would be read as one escape.
  WriteFile("keys.txt",
            "\xEF\xBB\xBF"
            "C P\n");
  const BinaryRun withMark = RunBinary("headless --keys-file keys.txt --text -");
  EXPECT_EQ(withMark.exitCode, 0) << withMark.err;
  // The same keys given directly are the reference, so the file's closing newline must not change
  // the result either.
  EXPECT_EQ(withMark.out, RunBinary("headless --keys 'C P' --text -").out);
}

}  // namespace
}  // namespace chorvox::testing
