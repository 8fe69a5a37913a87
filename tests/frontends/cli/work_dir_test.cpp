// SPDX-License-Identifier: MIT
// The directory `chorvox window` works in: where it is, where the shipped files are found, and
// how it is filled without ever replacing or following what stands there.
#include "frontends/cli/work_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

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
    char tmpl[] = "/tmp/chorvox-workdir-XXXXXX";
    root_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    shipped_ = root_ / "share";
    fs::create_directories(shipped_);
    WriteFile(shipped_ / "TIERE.DAT", "shipped animals");
    WriteFile(shipped_ / "CHORVOX.HLP", "shipped help");
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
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
  for (WorkDirKind kind : {WorkDirKind::kPerUser, WorkDirKind::kGiven}) {
    const fs::path dir = root_ / (kind == WorkDirKind::kPerUser ? "a/b/chorvox" : "c/d/new");
    const auto copied = EnterWorkDir(dir, shipped_, kind);
    EXPECT_EQ(copied, (std::vector<std::string>{"TIERE.DAT", "CHORVOX.HLP"}));
    EXPECT_EQ(fs::current_path(), fs::canonical(dir));
    EXPECT_EQ(ReadFile(dir / "TIERE.DAT"), "shipped animals");
    EXPECT_EQ(ReadFile(dir / "CHORVOX.HLP"), "shipped help");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"CHORVOX.HLP", "TIERE.DAT"}));
    if (kind == WorkDirKind::kPerUser) {
      // Private, as a new per-user data directory should be.
      struct stat st {};
      ASSERT_EQ(::stat(dir.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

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
  fs::create_symlink(root_ / "would-be-created", dir / "CHORVOX.HLP");  // dangling
  EXPECT_TRUE(EnterWorkDir(dir, shipped_, WorkDirKind::kPerUser).empty());
  EXPECT_EQ(ReadFile(victim), "not to be touched");
  EXPECT_FALSE(fs::exists(root_ / "would-be-created"));
  EXPECT_TRUE(fs::is_symlink(dir / "TIERE.DAT"));
  EXPECT_TRUE(fs::is_symlink(dir / "CHORVOX.HLP"));
}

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
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.prepare(dir);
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
  EXPECT_TRUE(EnterWorkDir(dir, shipped_, WorkDirKind::kGiven).empty());
  EXPECT_EQ(fs::current_path(), fs::canonical(dir));
}

TEST_F(WorkDirTest, WithoutShippedFilesTheDirectoryIsEnteredAsItIs) {
  // The program then says which file is missing when it needs it.
  const fs::path dir = root_ / "work";
  EXPECT_TRUE(EnterWorkDir(dir, root_ / "nowhere", WorkDirKind::kPerUser).empty());
  EXPECT_TRUE(EnterWorkDir(dir, fs::path(), WorkDirKind::kPerUser).empty());
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(fs::current_path(), fs::canonical(dir));
}

TEST_F(WorkDirTest, APathThroughAFileIsAFileError) {
  WriteFile(root_ / "file", "x");
  for (const fs::path& dir : {root_ / "file", root_ / "file" / "sub"}) {
    try {
      EnterWorkDir(dir, shipped_, WorkDirKind::kGiven);
      ADD_FAILURE() << dir;
    } catch (const IoError& e) {
      EXPECT_EQ(e.errorNumber(), ENOTDIR) << DescribeIoError(e);
    }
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
  EXPECT_EQ(cli::ShippedDataDir(root / "prefix/bin/chorvox", "../share/chorvox"),
            root / "prefix/share/chorvox");
  EXPECT_EQ(cli::ShippedDataDir(root / "build/chorvox", "../share/chorvox"), root / "build/run");
  EXPECT_EQ(cli::ShippedDataDir(root / "elsewhere/chorvox", "../share/chorvox"), fs::path());
  fs::remove_all(root);
}

}  // namespace
}  // namespace chorvox
