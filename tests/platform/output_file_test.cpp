// SPDX-License-Identifier: MIT
// The one output writer: what a replaced file keeps, the files it refuses to split or
// overwrite, new files that never take a name something stands under, and the lock of a
// read-modify-write.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/errors.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// Exercises WriteOutputFile, WriteNewFile, SameOutputFile and UpdateLock on real files in a
// scratch directory. Most tests set up a file with some special property, write over or beside it,
// and then look at contents, inode, mode or directory listing to see what survived. Failures are
// checked by the errno value the IoError carries, and partly by the text shown to the user. Where
// a test needs privileges or file system features that may be absent, it skips.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// lstat describes a symbolic link itself, not its target. A failed call is reported and leaves the
// zeroed struct to be returned.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Turns the outcome into a number: 0 for a finished write, otherwise the errno of the IoError. The
// message is filled in just on failure, and any other exception passes through and fails the test.
int ErrorOf(const std::string& path, OutputRules rules, std::string* message = nullptr) {
  try {
    WriteOutputFile(path, "new", rules);
  } catch (const IoError& e) {
    if (message != nullptr) *message = DescribeIoError(e);
    return e.errorNumber();
  }
  return 0;
}

class OutputFileTest : public ::testing::Test {
 protected:
  // The tests use relative names and list ".", so they depend on this member making the scratch
  // directory the current one. It is built anew for each test.
  testing::ScratchDir dir_{false};
};

// Replacing by rename would put a new inode under one name and leave the old bytes under the
// other. With force the existing inode is rewritten instead, so both names must still show the
// same inode number and a link count of 2.
TEST_F(OutputFileTest, FileWithOtherLinksIsRefusedUnlessForcedThenWrittenInPlace) {
  WriteFile("table", "a longer old text");
  fs::create_hard_link("table", "other");
  std::string message;
  EXPECT_EQ(ErrorOf("table", {}, &message), EMLINK);
  EXPECT_EQ(message, "chorvox: table: has 1 other link; the rename would split them (error 31)");
  EXPECT_EQ(ReadFile("other"), "a longer old text");
  EXPECT_EQ(ErrorOf("table", {.force = true}), 0);
  // One file still, under both names, with the new bytes and no tail of the old.
  EXPECT_EQ(ReadFile("other"), "new");
  EXPECT_EQ(StatOf("table").st_ino, StatOf("other").st_ino);
  EXPECT_EQ(StatOf("table").st_nlink, 2u);
  // The listing also proves that no temporary file was left behind.
  EXPECT_EQ(Names("."), (std::set<std::string>{"other", "table"}));
}

// Root may write to a file whatever its permission bits say, so the refusal has to come from
// looking at the mode, not from a failing open.
TEST_F(OutputFileTest, ReadOnlyFileIsRefusedEvenForRootUnlessForced) {
  WriteFile("result", "old");
  ::chmod("result", 0444);
  std::string message;
  EXPECT_EQ(ErrorOf("result", {}, &message), EACCES);
  EXPECT_EQ(message, "chorvox: result: read-only; remove it first (error 13)");
  EXPECT_EQ(ReadFile("result"), "old");
  EXPECT_EQ(ErrorOf("result", {.force = true}), 0);
  EXPECT_EQ(ReadFile("result"), "new");
  // Forcing the write does not make the file writable afterwards.
  EXPECT_EQ(StatOf("result").st_mode & 07777, 0444u);
}

TEST_F(OutputFileTest, ReplacedFileKeepsOwnerGroupModeAndExtendedAttributes) {
  WriteFile("result", "old");
  ::chmod("result", 06751);  // set-id bits are not kept
  // Changing the owner needs privileges and user attributes need file system support. Each result
  // is remembered, so that what could be set up is still checked before the test reports itself as
  // skipped.
  const bool owned = ::chown("result", 65534, 65534) == 0;
  const bool attributes = ::setxattr("result", "user.origin", "lab 3", 5, 0) == 0;
  ASSERT_EQ(ErrorOf("result", {}), 0);
  const struct stat info = StatOf("result");
  // 06751 without the set-id bits 06000 is 0751.
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  if (owned) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  if (attributes) {
    char value[16] = {};
    // getxattr returns the length, 5 for "lab 3"; the zeroed buffer supplies the terminator for
    // the string below.
    EXPECT_EQ(::getxattr("result", "user.origin", value, sizeof value), 5);
    EXPECT_EQ(std::string(value), "lab 3");
  }
  if (!owned || !attributes) GTEST_SKIP() << "no chown or user attributes here";
}

TEST_F(OutputFileTest, ReplacedFileKeepsItsAccessControlList) {
  WriteFile("result", "old");
  if (std::system("setfacl -m u:65534:rw,g:65534:r result 2>/dev/null") != 0) {
    GTEST_SKIP() << "setfacl (package acl) is missing or the file system has no ACLs";
  }
  std::system("getfacl -cpn result > before.acl 2>/dev/null");
  ASSERT_EQ(ErrorOf("result", {}), 0);
  std::system("getfacl -cpn result > after.acl 2>/dev/null");
  const std::string acl = ReadFile("after.acl");
  // The entry is looked for first, because two dumps without it could be equal as well.
  EXPECT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
  EXPECT_EQ(acl, ReadFile("before.acl"));
}

TEST_F(OutputFileTest, NewFileTakesTheModeTheUmaskLeaves) {
  // New files start from 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
  // whole process, so it is put back before the modes are checked.
  const mode_t old = ::umask(027);
  EXPECT_EQ(ErrorOf("fresh", {}), 0);
  EXPECT_EQ(WriteNewFile(
                ".", "x", [](int) { return std::string("shot"); }, 1),
            "shot");
  ::umask(old);
  EXPECT_EQ(StatOf("fresh").st_mode & 07777, 0640u);
  EXPECT_EQ(StatOf("shot").st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, OutputsThatWouldShareAFileAreKnown) {
  WriteFile("a", "a");
  fs::create_hard_link("a", "hard");
  fs::create_symlink("a", "soft");
  fs::create_directory("sub");
  // A link target is resolved from the link's own directory, so this one leads to "new" beside
  // "sub", which does not exist.
  fs::create_symlink("../new", "sub/to-new");
  struct Case {
    const char* x;
    const char* y;
    bool same;
  };
  // Existing files can be matched by identity, hard links included, but for "new" the answer has
  // to come from resolving the path. "-" means standard output. /dev/null does not count as
  // shared, even with itself.
  const Case cases[] = {
      {"a", "a", true},
      {"a", "./a", true},
      {"a", "hard", true},
      {"a", "soft", true},
      {"new", "new", true},
      {"new", "sub/../new", true},
      {"new", "sub/to-new", true},
      {"a", "new", false},
      {"new", "other", false},
      {"-", "/dev/stdout", true},
      {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameOutputFile(c.x, c.y), c.same) << c.x << " " << c.y;
}

TEST_F(OutputFileTest, NewFileNeverTakesANameSomethingStandsUnder) {
  fs::create_directory("elsewhere");
  // Opening such a link for writing in the ordinary way would create its target, which is why
  // "elsewhere" must still be empty at the end.
  fs::create_symlink("elsewhere/first", "shot.png");  // a dangling link
  fs::create_symlink("elsewhere/second", "shot-2.png");
  WriteFile("shot-3.png", "someone's");
  const auto nameFor = [](int k) {
    return k == 0 ? std::string("shot.png") : "shot-" + std::to_string(k + 1) + ".png";
  };
  // nameFor is tried with k = 0, 1, 2, which are taken, and k = 3 gives shot-4.png. With a limit
  // of 3 further down, the tries end before a free name, and the result is an empty string.
  EXPECT_EQ(WriteNewFile(".", "image", nameFor, 10), "shot-4.png");
  EXPECT_EQ(ReadFile("shot-4.png"), "image");
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_TRUE(fs::is_symlink("shot.png"));
  EXPECT_EQ(ReadFile("shot-3.png"), "someone's");
  // Every name taken: nothing is written, no temporary stays.
  EXPECT_EQ(WriteNewFile(".", "image", nameFor, 3), "");
  EXPECT_EQ(Names("."), (std::set<std::string>{"elsewhere", "shot.png", "shot-2.png", "shot-3.png",
                                               "shot-4.png"}));
}

TEST_F(OutputFileTest, NewFileOnAFullDiskLeavesNoFile) {
  fs::create_directory("fs");
  if (::mount("tmpfs", "fs", "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no file system can be mounted here";
  }
  // 256 KiB is four times what the mounted file system holds, so the write must run out of space
  // partway.
  const std::string big(256 * 1024, 'x');
  std::string message;
  try {
    WriteNewFile(
        "fs", big, [](int) { return std::string("shot.png"); }, 1);
    ADD_FAILURE() << "a full disk took the file";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOSPC);
    // The error names the file the user would have got, not a temporary one.
    EXPECT_EQ(e.file(), "fs/shot.png");
  }
  EXPECT_TRUE(fs::is_empty("fs"));
  ::umount2("fs", MNT_DETACH);
}

TEST_F(OutputFileTest, UpdateLockIsExclusiveAndNeverFollowsALink) {
  WriteFile("table.csv", "rows");
  {
    const UpdateLock first("table.csv");
    try {
      const UpdateLock second("table.csv", 50);
      ADD_FAILURE() << "two locks at once";
    } catch (const IoError& e) {
      EXPECT_EQ(e.errorNumber(), EWOULDBLOCK);
      // rfind with position 0 tests for a prefix, so the rest of the message stays open.
      EXPECT_EQ(DescribeIoError(e).rfind(
                    "chorvox: table.csv: being changed by another run of the program", 0),
                0u);
    }
  }
  const UpdateLock again("table.csv", 50);  // released with the first
  // The lock is a separate hidden file beside the table, named after it, and nothing is written
  // into it.
  EXPECT_EQ(fs::file_size(".table.csv.lock"), 0u);

  WriteFile("other.csv", "rows");
  WriteFile("precious", "precious");
  // A link planted under the lock's name must make locking fail and leave its target untouched.
  fs::create_symlink("precious", ".other.csv.lock");
  EXPECT_THROW(UpdateLock("other.csv"), IoError);
  EXPECT_EQ(ReadFile("precious"), "precious");
  // A table not there cannot be updated; no lock file is left for it.
  EXPECT_THROW(UpdateLock("missing.csv"), IoError);
  EXPECT_FALSE(fs::exists(".missing.csv.lock"));
}

}  // namespace
}  // namespace chorvox
