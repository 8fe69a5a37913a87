// SPDX-License-Identifier: MIT
// Every command that writes a file, against every kind of target: nothing the command did not
// create is destroyed, a failed write leaves the earlier file whole, and no temporary stays.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

// A writing command: its arguments with {out} where the output path goes.
struct Writer {
  const char* name;
  std::string args;
};

void PrintTo(const Writer& w, std::ostream* os) {
  *os << w.name;
}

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

std::string With(const Writer& w, const std::string& out) {
  std::string args = w.args;
  args.replace(args.find("{out}"), 5, "'" + out + "'");
  return args;
}

// The inputs the writers read, in the current directory.
void PrepareInputs() {
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "tests/support/animals.csv", "animals.csv");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/help.txt", "help.txt");
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/playback-example.csv", "playback.csv");
  // A duet of the tests' animals 1 and 2, A left and B right.
  const BinaryRun duet = RunBinary(
      "simulate --a 1 --b 2 --steps 2000 --coupling-on-at 0 --audio duet.wav --channels 2");
  ASSERT_EQ(duet.exitCode, 0) << duet.err;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class OutputFiles : public ::testing::TestWithParam<Writer> {
 protected:
  OutputFiles() { PrepareInputs(); }
  ScratchDir dir_;
};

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
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Names("out"), std::set<std::string>{"result"});  // no temporary left
}

TEST_P(OutputFiles, SymbolicLinkIsKeptAndItsTargetWritten) {
  fs::create_directories("out/real");
  WriteFile("out/real/target", "old");
  fs::create_symlink("real/target", "out/link");
  const BinaryRun run = RunBinary(With(GetParam(), "out/link"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink("out/link"));
  EXPECT_NE(ReadFile("out/real/target"), "old");
  EXPECT_EQ(Names("out/real"), std::set<std::string>{"target"});
  // A link to a file that is not there yet: the file is made where the link points.
  fs::create_symlink("real/new", "out/dangling");
  ASSERT_EQ(RunBinary(With(GetParam(), "out/dangling")).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink("out/dangling"));
  EXPECT_TRUE(fs::is_regular_file("out/real/new"));
}

TEST_P(OutputFiles, FilesBesideTheTargetAreLeftAlone) {
  fs::create_directory("out");
  WriteFile("precious", "precious");
  WriteFile("out/result.part", "part");
  fs::create_symlink("../precious", "out/result.tmp");
  fs::create_symlink("../precious", "out/.chorvox-AAAAAA");
  ASSERT_EQ(RunBinary(With(GetParam(), "out/result")).exitCode, 0);
  EXPECT_EQ(ReadFile("precious"), "precious");
  EXPECT_EQ(ReadFile("out/result.part"), "part");
  EXPECT_EQ(Names("out"),
            (std::set<std::string>{".chorvox-AAAAAA", "result", "result.part", "result.tmp"}));
}

TEST_P(OutputFiles, DeviceIsWrittenNotReplaced) {
  // A copy of /dev/null's node: the write goes into the device, the node stays.
  if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device nodes can be made here";
  }
  const BinaryRun run = RunBinary(With(GetParam(), "null"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_character_file("null"));
}

TEST_P(OutputFiles, FullDeviceEndsWithItsErrorNumberAndOneLine) {
  const BinaryRun run = RunBinary(With(GetParam(), "/dev/full"));
  EXPECT_EQ(run.exitCode, 28) << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("/dev/full: No space left on device (error 28)"), std::string::npos);
}

// A small file system of its own, where one can be mounted (as root): full, then read-only.
class SmallFileSystem {
 public:
  SmallFileSystem() {
    fs::create_directory("fs");
    mounted_ = ::mount("tmpfs", "fs", "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2("fs", MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void Fill() {
    std::string block(4096, 'x');
    std::FILE* f = std::fopen("fs/filler", "wb");
    while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    if (f != nullptr) std::fclose(f);
    // What a partly written last block left: the rest in single bytes.
    f = std::fopen("fs/filler2", "wb");
    while (f != nullptr && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    if (f != nullptr) std::fclose(f);
  }
  bool ReadOnly() { return ::mount(nullptr, "fs", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  bool mounted_ = false;
};

TEST_P(OutputFiles, FullDiskLeavesTheEarlierFileWhole) {
  SmallFileSystem small;
  if (!small.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  WriteFile("fs/result", "old");
  small.Fill();
  const BinaryRun run = RunBinary(With(GetParam(), "fs/result"));
  EXPECT_EQ(run.exitCode, 28) << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(ReadFile("fs/result"), "old");
  EXPECT_EQ(Names("fs"), (std::set<std::string>{"filler", "filler2", "result"}));
}

TEST_P(OutputFiles, UnwritableDirectoryLeavesTheEarlierFileWhole) {
  SmallFileSystem small;
  const bool byMode = !small.mounted();
  if (small.mounted()) {
    WriteFile("fs/result", "old");
    ASSERT_TRUE(small.ReadOnly());
  } else if (::geteuid() != 0) {
    fs::create_directory("fs");
    WriteFile("fs/result", "old");
    fs::permissions("fs", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "as root without mounts every directory can be written";
  }
  const BinaryRun run = RunBinary(With(GetParam(), "fs/result"));
  EXPECT_TRUE(run.exitCode == 30 || run.exitCode == 13) << run.exitCode << " " << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(ReadFile("fs/result"), "old");
  if (byMode) fs::permissions("fs", fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputFiles, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// Standard output that fails is a failure, one line, the error number.
TEST(StandardOutput, FullEndsWithItsErrorNumberAndOneLine) {
  ScratchDir dir;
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
    const BinaryRun run = RunBinary(args, "", "/dev/full");
    EXPECT_EQ(run.exitCode, 28);
    EXPECT_EQ(run.err, "chorvox: standard output: No space left on device (error 28)\n");
  }
}

}  // namespace
}  // namespace chorvox::testing
