// SPDX-License-Identifier: MIT
// The directory `chorvox window` works in: where it is, where the shipped files are found, and
// how it is filled without ever replacing or following what stands there.
#include "frontends/cli/work_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontends/cli/commands.h"
#include "platform/errors.h"
#include "support/run_binary.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using cli::EnterWorkDir;
using cli::WorkDirKind;
using testing::ReadFile;
using testing::WriteFile;

// The variables' values come in as arguments, so the environment is not touched. An absolute
// XDG_DATA_HOME wins; unset, empty or relative, it gives way to .local/share under HOME; and with
// no absolute HOME either, the result is the empty path.
TEST(UserWorkDir, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
  for (const Case& c : {
           Case{"/x/data", "/home/u", "/x/data/chorvox"},
           Case{nullptr, "/home/u", "/home/u/.local/share/chorvox"},
           Case{"", "/home/u", "/home/u/.local/share/chorvox"},
           Case{"relative/data", "/home/u", "/home/u/.local/share/chorvox"},  // ignored
           Case{"relative/data", "home/u", ""},
           Case{nullptr, nullptr, ""},
       }) {
    EXPECT_EQ(cli::UserWorkDir(c.xdgDataHome, c.home), fs::path(c.expected))
        << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// A scratch folder for one test, left as it was on the way out (working directory included).
class WorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/chorvox-workdir-XXXXXX";
    root_ = mkdtemp(tmpl);
    // Taken before a test runs, because EnterWorkDir changes the directory of the whole process.
    old_ = fs::current_path();
    shipped_ = root_ / "share";
    fs::create_directories(shipped_);
    WriteFile(shipped_ / "TIERE.DAT", "shipped animals");
    WriteFile(shipped_ / "CHORVOX.HLP", "shipped help");
  }
  void TearDown() override {
    // Leaves the folder before it is deleted; otherwise the next SetUp would ask for a current
    // directory that no longer exists.
    fs::current_path(old_);
    std::error_code ec;
    // Gives the owner full access again, so that remove_all can get into the directory. Not every
    // test makes it; the error code keeps a missing one from throwing.
    fs::permissions(root_ / "work", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  // Every name in `dir`, so that a stray temporary file shows.
  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path root_, old_, shipped_;
};

TEST_F(WorkDirTest, NewDirectoryIsMadeFilledAndEntered) {
  // Neither path has an existing parent below root_, so the missing levels have to be made too.
  for (WorkDirKind kind : {WorkDirKind::kPerUser, WorkDirKind::kGiven}) {
    const fs::path dir = root_ / (kind == WorkDirKind::kPerUser ? "a/b/chorvox" : "c/d/new");
    const auto copied = EnterWorkDir(dir, shipped_, kind);
    EXPECT_EQ(copied, (std::vector<std::string>{"TIERE.DAT", "CHORVOX.HLP"}));
    // current_path reports the resolved path, so the expected one is resolved too, in case /tmp is
    // itself a link.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir));
    EXPECT_EQ(ReadFile(dir / "TIERE.DAT"), "shipped animals");
    EXPECT_EQ(ReadFile(dir / "CHORVOX.HLP"), "shipped help");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT"}));
    if (kind == WorkDirKind::kPerUser) {
      // Private, as a new per-user data directory should be.
      struct stat st {};
      ASSERT_EQ(::stat(dir.c_str(), &st), 0);
      // The mask drops the file type bits. With a usual umask of 022 a plain mkdir with 0777 would
      // leave 0755 and fail here.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// Only missing names are copied and returned: TIERE.DAT stands, so CHORVOX.HLP alone comes back.
// The foreign notes.txt is no obstacle beside TIERE.DAT, whereas a given directory holding just
// thesis.tex is refused further down.
TEST_F(WorkDirTest, UsersOwnFilesAreLeftAsTheyAre) {
  const fs::path dir = root_ / "work";
  fs::create_directories(dir);
  WriteFile(dir / "TIERE.DAT", "my own animals");
  WriteFile(dir / "notes.txt", "mine");
  EXPECT_EQ(EnterWorkDir(dir, shipped_, WorkDirKind::kGiven),
            std::vector<std::string>{"CHORVOX.HLP"});
  EXPECT_EQ(ReadFile(dir / "TIERE.DAT"), "my own animals");
  EXPECT_EQ(ReadFile(dir / "CHORVOX.HLP"), "shipped help");
  // A second start copies nothing, even after the help file was damaged.
  WriteFile(dir / "CHORVOX.HLP", "damaged");
  EXPECT_TRUE(EnterWorkDir(dir, shipped_, WorkDirKind::kGiven).empty());
  EXPECT_EQ(ReadFile(dir / "CHORVOX.HLP"), "damaged");
  EXPECT_EQ(Names(dir), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT", "notes.txt"}));
}

TEST_F(WorkDirTest, PlantedLinksAreNeitherFollowedNorReplaced) {
  const fs::path dir = root_ / "work";
  fs::create_directories(dir);
  const fs::path victim = root_ / "victim";
  WriteFile(victim, "not to be touched");
  fs::create_symlink(victim, dir / "TIERE.DAT");
  // exists() follows links and calls this name free, and a plain open with O_CREAT would then
  // create the target, so the copy has to notice the link itself.
  fs::create_symlink(root_ / "would-be-created", dir / "CHORVOX.HLP");  // dangling
  EXPECT_TRUE(EnterWorkDir(dir, shipped_, WorkDirKind::kPerUser).empty());
  EXPECT_EQ(ReadFile(victim), "not to be touched");
  EXPECT_FALSE(fs::exists(root_ / "would-be-created"));
  EXPECT_TRUE(fs::is_symlink(dir / "TIERE.DAT"));
  EXPECT_TRUE(fs::is_symlink(dir / "CHORVOX.HLP"));
}

// A refusal comes before any change: it throws UsageError with the reason and the directory in its
// text, copies nothing and leaves the current directory as it was.
TEST_F(WorkDirTest, DirectoriesNotOursToFillAreRefusedUntouched) {
  struct Case {
    const char* name;
    WorkDirKind kind;
    void (*prepare)(const fs::path& dir);
    const char* reason;
  };
  const Case cases[] = {
      {"writable by every user", WorkDirKind::kPerUser,
       [](const fs::path& dir) { ::chmod(dir.c_str(), 0777); }, "every user may write to it"},
      {"a folder of other files", WorkDirKind::kGiven,
       [](const fs::path& dir) { WriteFile(dir / "thesis.tex", "x"); }, "none of CHORVOX's"},
      {"another user's", WorkDirKind::kPerUser,
       [](const fs::path& dir) {
         // Only root can give a directory away; others meet one of root's.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         }
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = root_ / "work";
    // Made afresh for each case, so the mode, owner or files of the one before do not carry over.
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.prepare(dir);
    // Switched after prepare and before the listing, so that the checks below look at the
    // directory that was really passed.
    if (std::string(c.name) == "another user's" && ::geteuid() != 0) dir = "/";
    const std::set<std::string> before = Names(dir);
    try {
      EnterWorkDir(dir, shipped_, c.kind);
      ADD_FAILURE() << "filled";
    } catch (const cli::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(dir.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_EQ(fs::current_path(), old_);
  }
}

// An empty directory and one holding SCHIRM.TMP are accepted as given directories; the per-user
// one is filled even beside an unrelated file.
TEST_F(WorkDirTest, DirectoriesThatAreOursAreFilled) {
  struct Case {
    const char* name;
    WorkDirKind kind;
    const char* existing;  // a file the directory holds, or none
  };
  for (const Case& c : {
           Case{"an empty one", WorkDirKind::kGiven, nullptr},
           Case{"a working directory of the program", WorkDirKind::kGiven, "SCHIRM.TMP"},
           Case{"the per-user one with other files", WorkDirKind::kPerUser, "my-animals.csv"},
       }) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / "work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.existing != nullptr) WriteFile(dir / c.existing, "x");
    EXPECT_EQ(EnterWorkDir(dir, shipped_, c.kind).size(), 2u);
    EXPECT_EQ(ReadFile(dir / "TIERE.DAT"), "shipped animals");
    fs::current_path(old_);
  }
}

TEST_F(WorkDirTest, AWorkingDirectoryThatLacksNothingIsUsedWhoeverMayWriteIt) {
  const fs::path dir = root_ / "work";
  fs::create_directories(dir);
  WriteFile(dir / "TIERE.DAT", "class animals");
  WriteFile(dir / "CHORVOX.HLP", "class help");
  ::chmod(dir.c_str(), 0777);
  // With both files there nothing has to be written, so the 0777 mode is no ground for refusal and
  // the directory is still entered.
  EXPECT_TRUE(EnterWorkDir(dir, shipped_, WorkDirKind::kGiven).empty());
  EXPECT_EQ(fs::current_path(), fs::canonical(dir));
}

TEST_F(WorkDirTest, WithoutShippedFilesTheDirectoryIsEnteredAsItIs) {
  // The program then says which file is missing when it needs it.
  const fs::path dir = root_ / "work";
  // The first call makes the directory, the second finds it made. A source folder that does not
  // exist and an empty path, as ShippedDataDir returns when it finds none, both mean that nothing
  // is copied.
  EXPECT_TRUE(EnterWorkDir(dir, root_ / "nowhere", WorkDirKind::kPerUser).empty());
  EXPECT_TRUE(EnterWorkDir(dir, fs::path(), WorkDirKind::kPerUser).empty());
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(fs::current_path(), fs::canonical(dir));
}

TEST_F(WorkDirTest, APathThroughAFileIsAFileError) {
  WriteFile(root_ / "file", "x");
  // The first path ends at a file, the second goes through one. mkdir would report EEXIST for the
  // first, yet both have to arrive as ENOTDIR.
  for (const fs::path& dir : {root_ / "file", root_ / "file" / "sub"}) {
    try {
      EnterWorkDir(dir, shipped_, WorkDirKind::kGiven);
      ADD_FAILURE() << dir;
    } catch (const IoError& e) {
      EXPECT_EQ(e.errorNumber(), ENOTDIR) << DescribeIoError(e);
    }
  }
}

// --- an earlier version's files, brought up to date ---

TEST(ShippedFiles, TheBuildsOwnFilesAreListed) {
  const fs::path run = CHORVOX_RUN_DIR;
  for (const char* name : cli::kShippedFiles) {
    const std::string bytes = ReadFile(run / name);
    EXPECT_TRUE(cli::IsShippedFile(name, bytes))
        << name << " of this build is not in data/shipped-files.sha256: add the line that "
        << "`cd build/run && sha256sum " << name << "` prints (see the README)";
    // One byte more or one less is enough to make a file unknown: the whole content counts.
    EXPECT_FALSE(cli::IsShippedFile(name, bytes + '\n')) << name;
    EXPECT_FALSE(cli::IsShippedFile(name, bytes.substr(0, bytes.size() - 1))) << name;
  }
  // The name counts too.
  EXPECT_FALSE(cli::IsShippedFile("CHORVOX.HLP", ReadFile(run / "TIERE.DAT")));
}

// The shipped files of this build play an earlier version's; the fixture's shipped files
// ("shipped animals", "shipped help") play the current one.
TEST_F(WorkDirTest, OnlyAnEarlierVersionsUnchangedFilesOfThisUserAreReplaced) {
  const fs::path run = CHORVOX_RUN_DIR;
  const std::string earlierAnimals = ReadFile(run / "TIERE.DAT");
  const std::string earlierHelp = ReadFile(run / "CHORVOX.HLP");
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    std::vector<std::string> replaced;
  };
  const Case cases[] = {
      {"both unchanged",
       [&](const fs::path& dir) {
         WriteFile(dir / "TIERE.DAT", earlierAnimals);
         WriteFile(dir / "CHORVOX.HLP", earlierHelp);
       },
       {"TIERE.DAT", "CHORVOX.HLP"}},
      {"the animals changed by the user",
       [&](const fs::path& dir) {
         // Keeps just the first 192 bytes, which are not in the list of shipped files, so the file
         // counts as the user's work; the untouched help beside it is still replaced.
         WriteFile(dir / "TIERE.DAT", earlierAnimals.substr(0, 3 * 64));
         WriteFile(dir / "CHORVOX.HLP", earlierHelp);
       },
       {"CHORVOX.HLP"}},
      {"already the current ones",
       [&](const fs::path& dir) {
         WriteFile(dir / "TIERE.DAT", "shipped animals");
         WriteFile(dir / "CHORVOX.HLP", "shipped help");
       },
       {}},
      {"links to unchanged files",
       [&](const fs::path& dir) {
         // Read through the links, the contents are those of unchanged earlier files. The links
         // alone have to keep them from being replaced.
         fs::create_symlink(run / "TIERE.DAT", dir / "TIERE.DAT");
         fs::create_symlink(run / "CHORVOX.HLP", dir / "CHORVOX.HLP");
       },
       {}},
      {"a directory every user may write to",
       [&](const fs::path& dir) {
         // Just as replaceable by its content as in the first case; the mode set next is what
         // prevents it.
         WriteFile(dir / "CHORVOX.HLP", earlierHelp);
         ::chmod(dir.c_str(), 0777);
       },
       {}},
      {"another user's file",
       [&](const fs::path& dir) {
         WriteFile(dir / "CHORVOX.HLP", earlierHelp);
         // Only root can give a file away; for others the case is the first one's.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown((dir / "CHORVOX.HLP").c_str(), 65534, 65534), 0);
         }
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without root the file stays the user's own and would rightly be replaced, which is not what
    // the case expects.
    if (std::string(c.name) == "another user's file" && ::geteuid() != 0) continue;
    const fs::path dir = root_ / "work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.prepare(dir);
    std::set<std::string> names = Names(dir);
    std::map<std::string, std::string> before;
    for (const char* name : cli::kShippedFiles) before[name] = ReadFile(dir / name);
    // ReplaceEarlierShippedFiles is given only the source; it works on the current directory, so
    // that has to be dir first.
    fs::current_path(dir);
    EXPECT_EQ(cli::ReplaceEarlierShippedFiles(shipped_), c.replaced);
    fs::current_path(old_);
    EXPECT_EQ(Names(dir), names);  // nothing left beside them
    for (const char* name : cli::kShippedFiles) {
      const bool replaced =
          std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
      EXPECT_EQ(ReadFile(dir / name), replaced ? ReadFile(shipped_ / name) : before[name]) << name;
    }
  }
  EXPECT_EQ(ReadFile(run / "TIERE.DAT"), earlierAnimals);  // not written through the link
}

TEST_F(WorkDirTest, AReplacedFileKeepsItsPermissions) {
  const fs::path dir = root_ / "work";
  fs::create_directories(dir);
  WriteFile(dir / "CHORVOX.HLP", ReadFile(fs::path(CHORVOX_RUN_DIR) / "CHORVOX.HLP"));
  // 0640 differs from the 0644 that a new file gets under the usual umask, so a default mode would
  // show.
  ASSERT_EQ(::chmod((dir / "CHORVOX.HLP").c_str(), 0640), 0);
  fs::current_path(dir);
  EXPECT_EQ(cli::ReplaceEarlierShippedFiles(shipped_), std::vector<std::string>{"CHORVOX.HLP"});
  struct stat st {};
  ASSERT_EQ(::stat("CHORVOX.HLP", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile("CHORVOX.HLP"), "shipped help");
}

// Holds the directory as a running program does.
struct HeldDirectory {
  // flock locks belong to the open file, not to the process, so this descriptor conflicts with
  // another open of the same directory within the same test. LOCK_NB makes a lock held elsewhere
  // fail at once instead of hanging.
  explicit HeldDirectory(const fs::path& dir) : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldDirectory() { ::close(fd); }
  int fd;
};

TEST_F(WorkDirTest, WhileAnotherRunHasTheDirectoryNothingIsReplacedOrEmptied) {
  const fs::path dir = root_ / "work";
  fs::create_directories(dir);
  const std::string earlier = ReadFile(fs::path(CHORVOX_RUN_DIR) / "CHORVOX.HLP");
  WriteFile(dir / "TIERE.DAT", "animals");
  // This content would be replaced in a free directory, so it is the lock that stops it.
  WriteFile(dir / "CHORVOX.HLP", earlier);
  WriteFile(dir / "SCHIRM.TMP", "the other run's saved screen");
  // A named object, so the lock lasts to the end of the test and still stands during both steps.
  const HeldDirectory held(dir);
  fs::current_path(dir);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"replacing", [&] { cli::ReplaceEarlierShippedFiles(shipped_); }},
      {"checking", [&] { cli::CheckWorkDir(dir); }},
  };
  for (const auto& [name, step] : steps) {
    try {
      step();
      ADD_FAILURE() << name << " went on under another run";
    } catch (const IoError& e) {
      EXPECT_EQ(e.errorNumber(), EWOULDBLOCK) << DescribeIoError(e);
    }
  }
  EXPECT_EQ(ReadFile(dir / "CHORVOX.HLP"), earlier);
  EXPECT_EQ(ReadFile(dir / "SCHIRM.TMP"), "the other run's saved screen");
}

// --- the check before the program starts ---

TEST_F(WorkDirTest, TheCheckRefusesWhatTheProgramWouldFailOnLater) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    const char* file;  // named in the refusal, or none when the directory passes
    int errorNumber;
  };
  // ELOOP is what open with O_NOFOLLOW gives for a link, EISDIR what opening a directory for
  // writing gives.
  const Case cases[] = {
      {"both files, nothing else", [](const fs::path&) {}, nullptr, 0},
      {"temporary files of an earlier run",
       [](const fs::path& dir) {
         for (const char* name : cli::kTemporaryFiles) WriteFile(dir / name, "old");
       },
       nullptr, 0},
      {"no animal file", [](const fs::path& dir) { fs::remove(dir / "TIERE.DAT"); }, "TIERE.DAT",
       ENOENT},
      {"no help file", [](const fs::path& dir) { fs::remove(dir / "CHORVOX.HLP"); }, "CHORVOX.HLP",
       ENOENT},
      {"a dangling link for the animal file",
       [](const fs::path& dir) {
         // The name is still listed in the directory; only opening it shows that the target is
         // missing.
         fs::remove(dir / "TIERE.DAT");
         fs::create_symlink(dir / "gone", dir / "TIERE.DAT");
       },
       "TIERE.DAT", ENOENT},
      {"a planted link for a saved screen",
       [](const fs::path& dir) { fs::create_symlink(dir / "victim", dir / "HSCHIRM.TMP"); },
       "HSCHIRM.TMP", ELOOP},
      {"a directory for the page file",
       [](const fs::path& dir) { fs::create_directory(dir / "HILFE.TMP"); }, "HILFE.TMP", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / "work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteFile(dir / "TIERE.DAT", "animals");
    WriteFile(dir / "CHORVOX.HLP", "help");
    c.prepare(dir);
    const std::set<std::string> names = Names(dir);
    fs::current_path(dir);
    try {
      // The argument serves only for the message: no such path is made here, and the check runs on
      // the current directory. A missing animal file is thus reported as shown/dir/TIERE.DAT.
      cli::CheckWorkDir("shown/dir");
      EXPECT_EQ(c.file, nullptr) << "passed";
    } catch (const IoError& e) {
      // For a case that should pass, the dash gives a name that none of the files has, so an
      // unexpected refusal fails here.
      EXPECT_EQ(e.file(), std::string("shown/dir/") + (c.file ? c.file : "-"));
      EXPECT_EQ(e.errorNumber(), c.errorNumber) << DescribeIoError(e);
    }
    fs::current_path(old_);
    EXPECT_EQ(Names(dir), names);  // what the check made for itself is gone again
    EXPECT_FALSE(fs::exists(dir / "victim"));
  }
}

TEST(ShippedDataDir, InstalledPrefixFirstThenTheBuildFolder) {
  char tmpl[] = "/tmp/chorvox-shipped-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  fs::create_directories(root / "prefix/bin");
  fs::create_directories(root / "prefix/share/chorvox");
  WriteFile(root / "prefix/share/chorvox/TIERE.DAT", "x");
  fs::create_directories(root / "build/run");
  WriteFile(root / "build/run/TIERE.DAT", "x");
  fs::create_directories(root / "elsewhere");
  // The relative folder is taken from the binary's folder: prefix/bin and ../share/chorvox give
  // prefix/share/chorvox. Paths compare by their text, so the result must no longer contain the
  // "..".
  EXPECT_EQ(cli::ShippedDataDir(root / "prefix/bin/chorvox", "../share/chorvox"),
            root / "prefix/share/chorvox");
  // From build the relative folder would be share/chorvox under root, which does not exist, so run
  // beside the binary is taken.
  EXPECT_EQ(cli::ShippedDataDir(root / "build/chorvox", "../share/chorvox"), root / "build/run");
  EXPECT_EQ(cli::ShippedDataDir(root / "elsewhere/chorvox", "../share/chorvox"), fs::path());
  fs::remove_all(root);
}

}  // namespace
}  // namespace chorvox
