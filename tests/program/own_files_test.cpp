// SPDX-License-Identifier: MIT
// The program's own files in its working directory: a link planted under their names is not
// written through, and two runs in one directory cannot overwrite each other's screens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/run_binary.h"
#include "support/unprivileged.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* file;
  const char* keys;  // keys that make the program write the file
};

TEST(OwnFiles, PlantedLinksLeaveTheirTargetsUntouched) {
  for (const Case& c :
       {Case{"SCHIRM.TMP", "C P"}, Case{"HSCHIRM.TMP", "F1"}, Case{"HILFE.TMP", "F1"}}) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    const std::string animals = ReadFile("TIERE.DAT");
    WriteFile("precious", "precious");
    fs::create_symlink("TIERE.DAT", std::string(c.file));
    if (std::string(c.file) == "HILFE.TMP") {
      fs::remove(c.file);
      fs::create_symlink("CHORVOX.HLP", c.file);
    }
    const std::string help = ReadFile("CHORVOX.HLP");
    ::testing::internal::CaptureStderr();
    const ProgramRun run = RunKeys(c.keys);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exitCode, ELOOP);
    EXPECT_EQ(err, std::string("chorvox: ") + c.file +
                       ": a symbolic link, which the program does not follow (error 40)\n");
    EXPECT_TRUE(fs::is_symlink(c.file));
    EXPECT_EQ(ReadFile("TIERE.DAT"), animals);
    EXPECT_EQ(ReadFile("CHORVOX.HLP"), help);
  }
}

TEST(OwnFiles, FifoUnderTheNameIsRefusedNotWaitedOn) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("SCHIRM.TMP", 0600), 0);
  ::testing::internal::CaptureStderr();
  const ProgramRun run = RunKeys("C P");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.exitCode, ENXIO);
  EXPECT_EQ(err, "chorvox: SCHIRM.TMP: not a regular file (error 6)\n");
}

TEST(OwnFiles, SecondRunInTheSameDirectoryIsRefused) {
  ScratchDir dir;
  // What a first run holds while it lasts.
  const int held = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const BinaryRun second = RunBinary("headless --keys 'C P'");
  EXPECT_EQ(second.exitCode, EWOULDBLOCK);
  EXPECT_EQ(second.err, "chorvox: " + fs::current_path().string() +
                            ": in use by another run of the program (error 11)\n");
  EXPECT_FALSE(fs::exists("SCHIRM.TMP"));  // nothing of the other run's files was touched
  ::close(held);
  // Once the first run is over, the directory is free again.
  EXPECT_EQ(RunBinary("headless --keys 'C P'").exitCode, 0);
  EXPECT_TRUE(fs::exists("SCHIRM.TMP"));
}

// The data files the program reads from its working directory must be regular files: a FIFO
// or a device under the name is refused at once (within 2 s, under a guard that stops a run
// that would wait), never waited on.
TEST(OwnFiles, DataFilesThatAreNoRegularFilesAreRefusedAtOnce) {
  struct DataCase {
    const char* file;
    const char* keys;  // keys that make the program read the file
  };
  for (const DataCase& c : {DataCase{"TIERE.DAT", "C P N"}, DataCase{"CHORVOX.HLP", "F1"}}) {
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " as a device"));
      ScratchDir dir;
      fs::remove(c.file);
      if (fifo) {
        ASSERT_EQ(::mkfifo(c.file, 0600), 0);
      } else {
        fs::create_symlink("/dev/zero", c.file);
      }
      const BinaryRun run = RunBinary(std::string("headless --keys '") + c.keys + "'", "timeout 2");
      EXPECT_EQ(run.exitCode, EINVAL);
      EXPECT_EQ(run.err, std::string("chorvox: ") + c.file + ": not a regular file (error 22)\n");
    }
  }
}

// A directory without read permission cannot be locked: the run is refused before anything
// is shown (as a user without privileges; root reads every directory).
TEST(OwnFiles, RunInAnUnreadableDirectoryIsRefused) {
  std::string prefix, why;
  if (!UnprivilegedPrefix(prefix, why)) GTEST_SKIP() << why;
  ScratchDir dir;
  OpenTheWayTo(dir.path());
  fs::create_directory("work");
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"})
    fs::copy_file(name, fs::path("work") / name);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("work", kNobody, kNobody), 0);
  }
  ::chmod("work", 0300);
  const BinaryRun run = RunBinary("headless --workdir work --keys 'C P'", prefix);
  EXPECT_EQ(run.exitCode, EACCES);
  EXPECT_EQ(run.err,
            "chorvox: " + (dir.path() / "work").string() +
                ": no read permission, so this run cannot hold the directory (error 13)\n");
  ::chmod("work", 0700);
  EXPECT_FALSE(fs::exists("work/SCHIRM.TMP"));
}

}  // namespace
}  // namespace chorvox::testing
