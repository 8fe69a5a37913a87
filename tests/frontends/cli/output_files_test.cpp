// SPDX-License-Identifier: MIT
// Every command that writes a file, against every kind of target: nothing the command did not
// create is destroyed, a failed write leaves the earlier file whole, and no temporary stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

// A writing command: its arguments with {out} where the output path goes.
struct Writer {
  // Shown in failure messages and, reduced to letters and digits, used as the test name suffix, so
  // it must stay unique after that reduction.
  const char* name;
  std::string args;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Writer. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Writer& w, std::ostream* os) {
  *os << w.name;
}

// One row for each output option under test; a new row brings the whole OutputFiles suite with it.
// The list is built on the first call, so it does not depend on the initialization order of other
// globals.
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"analyze", "analyze --a 1 --b 2 -o {out}"},
      {"range", "range --a 1 --b 2 -o {out}"},
      {"sweep", "sweep --a 1 --b 2 --steps 10 -o {out}"},
      {"simulate", "simulate --a 1 --b 2 --steps 200 -o {out}"},
      {"render", "render --screen prc --a 1 --b 2 -o {out}"},
      {"headless --png", "headless --keys C --png {out}"},
      {"headless --text", "headless --keys C --text {out}"},
      {"animals import", "animals import animals.csv -o {out}"},
      {"animals export", "animals export TIERE.DAT -o {out}"},
      {"helpfile build", "helpfile build help.txt -o {out}"},
      {"animals fit --plot", "animals fit playback.csv --number 99 --plot {out}"},
      {"simulate --audio", "simulate --a 1 --b 2 --steps 400 --audio {out} --audio-format wav"},
      {"calls detect", "calls detect duet.wav -o {out}"},
      {"calls detect --plot", "calls detect duet.wav --plot {out}"},
      {"playback table",
       "playback table duet.wav --stimulus-channel 2 --animal-channel 1 -o {out}"},
      {"chorus compare --plot", "chorus compare duet.wav --channels 1,2 --a 1 --b 2 --plot {out}"},
  };
  return writers;
}

// Fills in the output path: "out/result" in the range row gives range --a 1 --b 2 -o 'out/result'.
// The single quotes let an empty name reach the command as an argument of its own, so a path given
// here must not contain a single quote. A row without {out} would make replace throw
// std::out_of_range.
std::string With(const Writer& w, const std::string& out) {
  std::string args = w.args;
  args.replace(args.find("{out}"), 5, "'" + out + "'");
  return args;
}

// The inputs the writers read, in the current directory.
void PrepareInputs() {
  // The copies go to relative names and copy_file throws when the target exists, so this runs once
  // per fresh scratch directory.
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "tests/support/animals.csv", "animals.csv");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/help.txt", "help.txt");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/playback-example.csv", "playback.csv");
  // A duet of the tests' animals 1 and 2, A left and B right.
  const BinaryRun duet = RunBinary(
      "simulate --a 1 --b 2 --steps 2000 --coupling-on-at 0 --audio duet.wav --channels 2");
  // ASSERT_EQ returns from the function it stands in, which therefore has to return void. Called
  // from the fixture's constructor, a failure here keeps GoogleTest from running the test body;
  // called from a test body, it only ends this helper.
  ASSERT_EQ(duet.exitCode, 0) << duet.err;
}

// Lists the direct entries, names starting with a dot included, so a leftover temporary shows up.
// The set makes the comparison independent of directory order.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class OutputFiles : public ::testing::TestWithParam<Writer> {
 protected:
  // Members are initialized before the constructor's body, so the scratch directory is in place
  // when PrepareInputs starts copying.
  OutputFiles() { PrepareInputs(); }
  ScratchDir dir_;
};

// Mode 0600 is narrower than what a new file gets under the usual umask, so a replacement that did
// not take over the old mode would be noticed.
TEST_P(OutputFiles, RegularFileIsReplacedWholeAndKeepsItsMode) {
  fs::create_directory("out");
  WriteFile("out/result", "old");
  ::chmod("out/result", 0600);
  const BinaryRun run = RunBinary(With(GetParam(), "out/result"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string written = ReadFile("out/result");
  EXPECT_NE(written, "old");
  EXPECT_FALSE(written.empty());
  struct stat info {};
  ASSERT_EQ(::stat("out/result", &info), 0);
  // st_mode also carries the file type; the mask leaves the nine permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Names("out"), std::set<std::string>{"result"});  // no temporary left
}

// Renaming a temporary onto the link's own name would turn the link into a regular file. The
// output has to go to the resolved path instead.
TEST_P(OutputFiles, SymbolicLinkIsKeptAndItsTargetWritten) {
  fs::create_directories("out/real");
  WriteFile("out/real/target", "old");
  // A relative link is resolved from the directory that holds it: real/target seen from out is
  // out/real/target.
  fs::create_symlink("real/target", "out/link");
  const BinaryRun run = RunBinary(With(GetParam(), "out/link"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink("out/link"));
  EXPECT_NE(ReadFile("out/real/target"), "old");
  // The directory of the target is examined, as a temporary that is to be renamed onto it must lie
  // on the same file system.
  EXPECT_EQ(Names("out/real"), std::set<std::string>{"target"});
  // A link to a file that is not there yet: the file is made where the link points.
  fs::create_symlink("real/new", "out/dangling");
  ASSERT_EQ(RunBinary(With(GetParam(), "out/dangling")).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink("out/dangling"));
  EXPECT_TRUE(fs::is_regular_file("out/real/new"));
}

// The neighbours bear names a program could choose for its temporary. Two of them are links to
// precious, so opening such a name without an exclusive create would overwrite that file through
// the link.
TEST_P(OutputFiles, FilesBesideTheTargetAreLeftAlone) {
  fs::create_directory("out");
  WriteFile("precious", "precious");
  WriteFile("out/result.part", "part");
  fs::create_symlink("../precious", "out/result.tmp");
  fs::create_symlink("../precious", "out/.chorvox-AAAAAA");
  ASSERT_EQ(RunBinary(With(GetParam(), "out/result")).exitCode, 0);
  EXPECT_EQ(ReadFile("precious"), "precious");
  EXPECT_EQ(ReadFile("out/result.part"), "part");
  // The full set of names shows both that no neighbour was removed or renamed and that nothing was
  // added except the result.
  EXPECT_EQ(Names("out"),
            (std::set<std::string>{".chorvox-AAAAAA", "result", "result.part", "result.tmp"}));
}

TEST_P(OutputFiles, DeviceIsWrittenNotReplaced) {
  // A copy of /dev/null's node: the write goes into the device, the node stays.
  if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    // Making a device node takes a privilege that ordinary users lack, so the test is skipped
    // there, not failed.
    GTEST_SKIP() << "no device nodes can be made here";
  }
  const BinaryRun run = RunBinary(With(GetParam(), "null"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // A rename over the path would have left a regular file here.
  EXPECT_TRUE(fs::is_character_file("null"));
}

// On Linux each write to /dev/full fails with ENOSPC, which is 28. A short output may sit in a
// buffer until it is flushed, so the command also has to notice an error that appears only at the
// end.
TEST_P(OutputFiles, FullDeviceEndsWithItsErrorNumberAndOneLine) {
  const BinaryRun run = RunBinary(With(GetParam(), "/dev/full"));
  EXPECT_EQ(run.exitCode, 28) << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("/dev/full: No space left on device (error 28)"), std::string::npos);
}

// A small file system of its own, where one can be mounted (as root): full, then read-only.
class SmallFileSystem {
 public:
  // Without the right to mount, the directory still exists but mounted_ stays false, and the
  // callers skip or take another way. The 256 KB limit equals 64 blocks of 4096 bytes, so filling
  // it is quick.
  SmallFileSystem() {
    fs::create_directory("fs");
    mounted_ = ::mount("tmpfs", "fs", "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while something still uses it. The object is
    // local to a test body, so this happens before the fixture's scratch directory is destroyed.
    if (mounted_) ::umount2("fs", MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Uses up the space in two passes, whole blocks and then single bytes. Files a test needs there
  // must be written before this call.
  void Fill() {
    std::string block(4096, 'x');
    std::FILE* f = std::fopen("fs/filler", "wb");
    // A short count from fwrite marks the full file system and ends the loop.
    while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    if (f != nullptr) std::fclose(f);
    // What a partly written last block left: the rest in single bytes.
    f = std::fopen("fs/filler2", "wb");
    // Each byte is flushed at once; otherwise stdio would accept bytes into its buffer and report
    // the lack of space much later.
    while (f != nullptr && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    if (f != nullptr) std::fclose(f);
  }
  // A remount changes the flags of the existing mount and keeps its files. The source and type are
  // ignored in that case and may be null.
  bool ReadOnly() { return ::mount(nullptr, "fs", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  bool mounted_ = false;
};

TEST_P(OutputFiles, FullDiskLeavesTheEarlierFileWhole) {
  SmallFileSystem small;
  if (!small.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  // Written before Fill, while there is still room for it.
  WriteFile("fs/result", "old");
  small.Fill();
  const BinaryRun run = RunBinary(With(GetParam(), "fs/result"));
  EXPECT_EQ(run.exitCode, 28) << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(ReadFile("fs/result"), "old");
  // The two fillers and the old result are all that may remain; a partly written temporary would
  // be a fourth name.
  EXPECT_EQ(Names("fs"), (std::set<std::string>{"filler", "filler2", "result"}));
}

// Makes the directory unwritable in one of two ways: a read-only mount where mounting works, or
// else permission bits, which bind any user but root. With neither at hand the test is skipped.
TEST_P(OutputFiles, UnwritableDirectoryLeavesTheEarlierFileWhole) {
  SmallFileSystem small;
  const bool byMode = !small.mounted();
  if (small.mounted()) {
    WriteFile("fs/result", "old");
    ASSERT_TRUE(small.ReadOnly());
  } else if (::geteuid() != 0) {
    // The SmallFileSystem constructor has already made this directory; create_directory then
    // returns false without throwing.
    fs::create_directory("fs");
    WriteFile("fs/result", "old");
    // Read and execute stay, so the earlier file can still be found and read for the comparison
    // below.
    fs::permissions("fs", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "as root without mounts every directory can be written";
  }
  const BinaryRun run = RunBinary(With(GetParam(), "fs/result"));
  // 30 is EROFS from the read-only mount, 13 is EACCES from the permission bits.
  EXPECT_TRUE(run.exitCode == 30 || run.exitCode == 13) << run.exitCode << " " << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(ReadFile("fs/result"), "old");
  // Nothing inside a directory can be deleted without write permission on it, so the permission is
  // given back for the cleanup.
  if (byMode) fs::permissions("fs", fs::perms::owner_all);
}

// A rename would give out/result a new inode and leave out/other with the old content. The command
// refuses with EMLINK, and the link count of 2 is reported as 1 other link.
TEST_P(OutputFiles, FileWithOtherLinksIsRefusedUnlessForced) {
  fs::create_directory("out");
  WriteFile("out/result", "old");
  fs::create_hard_link("out/result", "out/other");
  const BinaryRun refused = RunBinary(With(GetParam(), "out/result"));
  EXPECT_EQ(refused.exitCode, EMLINK);
  EXPECT_EQ(refused.err,
            "chorvox: out/result: has 1 other link; the rename would split them (error 31)\n");
  EXPECT_EQ(ReadFile("out/other"), "old");
  // Forced, the file is written in place: both names show the output.
  const BinaryRun forced = RunBinary(With(GetParam(), "out/result") + " --force");
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(ReadFile("out/other"), "old");
  // Both names still lead to one inode, so their contents agree.
  EXPECT_EQ(ReadFile("out/other"), ReadFile("out/result"));
  EXPECT_EQ(Names("out"), (std::set<std::string>{"other", "result"}));
}

// The refusal is expected for root as well, whom the kernel would let write, so it has to come
// from a look at the mode bits.
TEST_P(OutputFiles, ReadOnlyFileIsRefusedUnlessForced) {
  WriteFile("result", "old");
  ::chmod("result", 0444);
  const BinaryRun refused = RunBinary(With(GetParam(), "result"));
  EXPECT_EQ(refused.exitCode, EACCES);
  EXPECT_EQ(refused.err, "chorvox: result: read-only; remove it first (error 13)\n");
  EXPECT_EQ(ReadFile("result"), "old");
  const BinaryRun forced = RunBinary(With(GetParam(), "result") + " --force");
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(ReadFile("result"), "old");
  struct stat info {};
  ASSERT_EQ(::stat("result", &info), 0);
  // Forcing changes the content alone; the file is read-only again, or still, afterwards.
  EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST_P(OutputFiles, EmptyNameIsRefused) {
  // The quotes added by With turn the empty name into '', which the shell passes on as an empty
  // argument.
  const BinaryRun run = RunBinary(With(GetParam(), ""));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("an empty file name (- is standard output)"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

// Runs each OutputFiles test once per row of Writers. The lambda builds the suffix: "headless
// --png" becomes headlesspng.
INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputFiles, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names. The cast is needed because isalnum is undefined for negative
                             // char values.
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// Standard output that fails is a failure, one line, the error number.
TEST(StandardOutput, FullEndsWithItsErrorNumberAndOneLine) {
  ScratchDir dir;
  // The playback, calls and chorus commands below read files made here.
  PrepareInputs();
  for (const char* args :
       {"analyze --a 1 --b 2", "range --a 1 --b 2", "sweep --a 1 --b 2 --steps 10",
        "simulate --a 1 --b 2 --steps 200", "simulate --a 1 --b 2 --steps 200 --format csv",
        "animals export TIERE.DAT", "animals check TIERE.DAT", "helpfile check CHORVOX.HLP",
        "helpfile pages --file CHORVOX.HLP --topic 1 --width 40",
        "animals fit playback.csv --number 99 --format json", "calls detect duet.wav",
        "playback table duet.wav --stimulus-channel 2 --animal-channel 1",
        "chorus compare duet.wav --channels 1,2 --a 1 --b 2", "--help"}) {
    SCOPED_TRACE(args);
    // Standard output goes to /dev/full while standard error is still caught, so the one-line
    // message can be compared in full.
    const BinaryRun run = RunBinary(args, "", "/dev/full");
    EXPECT_EQ(run.exitCode, 28);
    EXPECT_EQ(run.err, "chorvox: standard output: No space left on device (error 28)\n");
  }
}

// Runs `script` with bash in the current directory, $CHORVOX naming the binary; its exit code.
int RunShell(const std::string& script) {
  // The script lies in /tmp, outside the scratch directory, because callers compare the exact list
  // of names there. mkstemp overwrites the X characters, hence a writable array. Running from a
  // file also leaves the script free to use any quotes.
  char name[] = "/tmp/chorvox-script-XXXXXX";
  const int fd = ::mkstemp(name);
  // A short write counts as a failure too, since bash would otherwise run a truncated script.
  if (fd < 0 || ::write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    ADD_FAILURE() << "cannot write the script";
    return -1;
  }
  ::close(fd);
  const std::string command = std::string("CHORVOX='") + CHORVOX_BINARY + "' bash " + name;
  const int status = std::system(command.c_str());
  ::unlink(name);
  // -1 cannot be confused with an exit code, which lies between 0 and 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The standard streams by any of their names are written through their descriptors: what
// else the shell writes there stays, before and after.
TEST(StandardStreams, AreWrittenInPlaceByEveryName) {
  ScratchDir dir;
  // The reference comes from a run without -o; each case must reproduce these bytes inside the
  // log.
  const std::string json = RunBinary("range --a 1 --b 2").out;
  ASSERT_FALSE(json.empty());
  struct Case {
    const char* script;
    std::string log;
  };
  // The cases reach an already open descriptor by different routes: device names, /proc, a dash, a
  // symbolic link, descriptor 3, and the log's own name while the shell has it open. Replacing the
  // file by a rename would lose the text the shell wrote before.
  const Case cases[] = {
      {"{ echo header; $CHORVOX range --a 1 --b 2 -o /dev/stdout; echo footer; } > log.txt",
       "header\n" + json + "footer\n"},
      {"echo log > log.txt; $CHORVOX range --a 1 --b 2 -o /dev/stdout >> log.txt", "log\n" + json},
      {"echo log > log.txt; $CHORVOX range --a 1 --b 2 -o log.txt >> log.txt", "log\n" + json},
      {"$CHORVOX range --a 1 --b 2 -o log.txt > log.txt", json},
      {"{ echo header; $CHORVOX range --a 1 --b 2 -o -; echo footer; } > log.txt",
       "header\n" + json + "footer\n"},
      {"echo log > log.txt; $CHORVOX range --a 1 --b 2 -o /dev/fd/3 3>> log.txt", "log\n" + json},
      {"echo log > log.txt; $CHORVOX range --a 1 --b 2 -o /proc/self/fd/1 >> log.txt",
       "log\n" + json},
      {"echo log > log.txt; $CHORVOX range --a 1 --b 2 -o /dev/stderr 2>> log.txt", "log\n" + json},
      {"ln -s /dev/stdout out; echo log > log.txt; $CHORVOX range --a 1 --b 2 -o out >> log.txt; "
       "rm out",
       "log\n" + json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunShell(c.script), 0);
    EXPECT_EQ(ReadFile("log.txt"), c.log);
    // CHORVOX.HLP and TIERE.DAT belong to the scratch directory from the start; only the log may
    // be added.
    EXPECT_EQ(Names("."), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT", "log.txt"}));
    fs::remove("log.txt");
  }
}

TEST(StandardStreams, ClosedPipeEndsQuietlyWithNoTemporary) {
  ScratchDir dir;
  for (const char* output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    // head leaves after 100 bytes, and the long simulation still has far more to write than a pipe
    // can buffer, so it meets the closed pipe. PIPESTATUS[0] picks the simulation's status, as the
    // pipeline itself reports that of head.
    const std::string script = std::string("$CHORVOX simulate --a 1 --b 2 --steps 100000000 -o ") +
                               output +
                               " 2> err.txt | head -c 100 > /dev/null; "
                               "exit ${PIPESTATUS[0]}";
    // SIGPIPE is 13, so the shell reports 128 + 13 = 141.
    EXPECT_EQ(RunShell(script), 128 + SIGPIPE);
    EXPECT_EQ(ReadFile("err.txt"), "");
    EXPECT_EQ(Names("."), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT", "err.txt"}));
  }
}

TEST(OutputToAFifo, WithoutAReaderEndsAfterAWhileWithOneLine) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // A plain blocking open would wait for a reader without end. The command gives up after its
  // stated 10 seconds, so this test takes about that long.
  const BinaryRun run = RunBinary("range --a 1 --b 2 -o fifo");
  EXPECT_EQ(run.exitCode, ENXIO);
  EXPECT_EQ(run.err, "chorvox: fifo: a FIFO that nothing reads (waited 10 s) (error 6)\n");
  // With a reader, the output goes into it.
  const std::string json = RunBinary("range --a 1 --b 2").out;
  // cat runs in the background to be the reader; the final wait lets it finish writing got before
  // the file is compared.
  EXPECT_EQ(RunShell("cat fifo > got & $CHORVOX range --a 1 --b 2 -o fifo; wait"), 0);
  EXPECT_EQ(ReadFile("got"), json);
}

// A long simulation into a file, interrupted while it writes: the temporary goes, the
// earlier file stays, the exit code tells the signal.
TEST(Interrupts, LeaveTheTargetAsItWasAndNoTemporary) {
  ScratchDir dir;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    WriteFile("out.json", "old");
    // The child executes the binary directly, with no shell between, so the signal sent to pid
    // reaches the program itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(CHORVOX_BINARY, "chorvox", "simulate", "--a", "1", "--b", "2", "--steps",
              "1000000000", "-o", "out.json", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Once the temporary holds a good part of the output.
    bool writing = false;
    // Polls at most 1000 times with 10 ms pauses, about 10 seconds, until a file with the
    // temporary's prefix has passed 1000000 bytes. Signalling earlier could hit the program before
    // it has anything to clean up.
    for (int tries = 0; tries < 1000 && !writing; ++tries) {
      for (const auto& e : fs::directory_iterator(".")) {
        writing = writing || (e.path().filename().string().rfind(".chorvox-", 0) == 0 &&
                              e.file_size() > 1000000);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A non-fatal check, so the child is still signalled and reaped when no temporary was seen.
    EXPECT_TRUE(writing) << "no temporary appeared";
    ::kill(pid, signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and exit by itself; a death by the signal would fail
    // here. SIGINT, for example, gives 128 + 2 = 130.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_EQ(ReadFile("out.json"), "old");
    EXPECT_EQ(Names("."), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT", "out.json"}));
  }
}

// Two outputs of one run that would write the same file are refused before anything is
// written, whatever names they go by.
TEST(SharedOutputs, AreRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  PrepareInputs();
  WriteFile("shot", "old");
  fs::create_symlink("shot", "link");
  // Kept to show later that a refused --append has not touched the table.
  const std::string table = ReadFile("animals.csv");
  struct Case {
    const char* args;
    const char* line;
  };
  // The pairs coincide by equal name, through a link, through ./ on a file that does not exist
  // yet, and through standard output, where animals fit also prints its row. The message quotes
  // the second output's name.
  const Case cases[] = {
      {"headless --keys C --png shot --text shot",
       "chorvox: --png and --text would write the same file (shot); give each output a file of "
       "its own\n"},
      {"headless --keys C --png shot --text link",
       "chorvox: --png and --text would write the same file (link); give each output a file of "
       "its own\n"},
      {"headless --keys C --png new --text ./new",
       "chorvox: --png and --text would write the same file (./new); give each output a file of "
       "its own\n"},
      {"headless --keys C --png - --text /dev/stdout",
       "chorvox: --png and --text would write the same file (/dev/stdout); give each output a "
       "file of its own\n"},
      {"animals fit playback.csv --number 99 --append animals.csv --plot animals.csv",
       "chorvox: --append and --plot would write the same file (animals.csv); give each output a "
       "file of its own\n"},
      {"animals fit playback.csv --number 99 --plot -",
       "chorvox: --plot and the animal row (standard output) would write the same file (-); give "
       "each output a file of its own\n"},
      {"animals fit playback.csv --number 99 --append /dev/stdout",
       "chorvox: --append and the animal row (standard output) would write the same file "
       "(/dev/stdout); give each output a file of its own\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const BinaryRun run = RunBinary(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("shot"), "old");
    EXPECT_EQ(ReadFile("animals.csv"), table);
    EXPECT_FALSE(fs::exists("new"));
  }
  // Two names of one terminal or of /dev/null share nothing.
  EXPECT_EQ(RunBinary("headless --keys C --png /dev/null --text /dev/null").exitCode, 0);
}

// Root passes every permission check; these run as a user without privileges.
class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip inside SetUp also keeps the test body from running.
    if (!UnprivilegedPrefix(prefix_, why)) GTEST_SKIP() << why;
    OpenTheWayTo(dir_.path());
    fs::create_directory("mine");
    // Only root may give files away; for any other user the directory already has the right owner.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown("mine", kNobody, kNobody), 0);
    }
  }
  // Files made here belong to the user the binary runs as.
  void Own(const std::string& path) {
    if (::geteuid() == 0) {
      // lchown changes a symbolic link itself, not the file it points to.
      ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
    }
  }
  BinaryRun Run(const std::string& args) { return RunBinary(args, prefix_); }

  ScratchDir dir_;
  std::string prefix_;
};

TEST_F(AsAnotherUser, UnwritableFolderIsNamedInTheError) {
  WriteFile("mine/result", "old");
  Own("mine/result");
  ::chmod("mine", 0555);
  // The file itself is writable, but a temporary cannot be made in a folder with mode 0555. The
  // message therefore has to name the folder.
  const BinaryRun run = Run("range --a 1 --b 2 -o mine/result");
  EXPECT_EQ(run.exitCode, EACCES);
  EXPECT_EQ(run.err, "chorvox: mine: Permission denied (error 13)\n");
  EXPECT_EQ(ReadFile("mine/result"), "old");
  ::chmod("mine", 0755);
}

TEST_F(AsAnotherUser, ReplacedFileKeepsItsModeAndAccessControlList) {
  WriteFile("mine/result", "old");
  Own("mine/result");
  ::chmod("mine/result", 0640);
  // Adds entries beyond the plain mode bits, which copying the mode alone would lose.
  if (std::system("setfacl -m u:0:rw,g:0:r mine/result 2>/dev/null") != 0) {
    GTEST_SKIP() << "setfacl (package acl) is missing or the file system has no ACLs";
  }
  // -c leaves out the header and -n prints numeric ids, so the two dumps can be compared byte for
  // byte.
  std::system("getfacl -cpn mine/result > before.acl 2>/dev/null");
  const BinaryRun run = Run("range --a 1 --b 2 -o mine/result");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFile("mine/result"), "old");
  std::system("getfacl -cpn mine/result > after.acl 2>/dev/null");
  // Makes sure the dump has content, since two empty dumps would also be equal.
  EXPECT_NE(ReadFile("after.acl").find("user:0:rw-"), std::string::npos) << ReadFile("after.acl");
  EXPECT_EQ(ReadFile("after.acl"), ReadFile("before.acl"));
}

TEST_F(AsAnotherUser, FileThisUserMayNotWriteIsRefusedThoughItsFolderIsWritable) {
  WriteFile("mine/theirs", "old");  // root's, readable by all
  ::chmod("mine/theirs", 0644);
  // Own was not called, so the file keeps its creator as owner. The folder belongs to the running
  // user, and the kernel would allow a rename over the file; the command has to check the file's
  // own permissions.
  const BinaryRun run = Run("range --a 1 --b 2 -o mine/theirs");
  EXPECT_EQ(run.exitCode, EACCES);
  EXPECT_EQ(run.err, "chorvox: mine/theirs: read-only; remove it first (error 13)\n");
  EXPECT_EQ(ReadFile("mine/theirs"), "old");
}

}  // namespace
}  // namespace chorvox::testing
