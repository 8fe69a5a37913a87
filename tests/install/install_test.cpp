// SPDX-License-Identifier: MIT
// The installed program: `cmake --install` of this build into a temporary prefix puts every
// file where it belongs, and the installed `chorvox window` fills a new working directory
// from the installed files, shows the desktop on SDL's invisible video drivers, ends with 0
// when its window is closed, and leaves the user's own animal file alone on the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"

namespace chorvox {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kAppId = CHORVOX_APP_ID;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/chorvox-install-XXXXXX";
    root_ = mkdtemp(tmpl);
    prefix_ = root_ / "prefix";
    const std::string command = std::string("'") + CHORVOX_CMAKE + "' --install '" +
                                CHORVOX_BUILD_DIR + "' --prefix '" + prefix_.string() + "' >'" +
                                (root_ / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(root_ / "install.log");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_, prefix_;
};

// --- the installed files ---

std::vector<int> IconSizes() {
  std::vector<int> sizes;
  std::istringstream in(CHORVOX_ICON_SIZES);
  for (int size = 0; in >> size;) sizes.push_back(size);
  return sizes;
}

// Width and height from a PNG file's header; 0 x 0 for anything else.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A gzip file's content; "" when it cannot be read.
std::string Gunzip(const fs::path& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::string text;
  char buffer[65536];
  for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  gzclose(f);
  return text;
}

// The date of the newest entry of a Debian changelog ("... -- NAME  Tue, 22 Dec 2026 ..."),
// as YYYY-MM-DD.
std::string NewestReleaseDate(const std::string& changelog) {
  const size_t line = changelog.find("\n -- ");
  const size_t comma = changelog.find(", ", changelog.find(">  ", line));
  if (line == std::string::npos || comma == std::string::npos) return "no date";
  std::istringstream in(changelog.substr(comma + 2, 11));
  int day = 0, year = 0;
  std::string month;
  in >> day >> month >> year;
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t at = months.find(month);
  if (!in || month.size() != 3 || at == std::string::npos) return "no date";
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, static_cast<int>(at / 3 + 1), day);
  return date;
}

// Compressed as Debian asks (gzip -9n): no file name and no time stamp in the header.
bool CompressedReproducibly(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  const uint8_t kFileName = 0x08;
  return bytes.size() > 10 && bytes.compare(0, 2, "\x1f\x8b") == 0 &&
         (static_cast<uint8_t>(bytes[3]) & kFileName) == 0 &&
         bytes.compare(4, 4, "\0\0\0\0", 4) == 0;
}

TEST_F(InstallTest, EveryFileIsWhereItBelongs) {
  const fs::path share = prefix_ / "share";
  const fs::path run = CHORVOX_RUN_DIR;
  const fs::path source = CHORVOX_SOURCE_DIR;
  const std::string app = kAppId;

  const fs::path binary = prefix_ / "bin/chorvox";
  ASSERT_TRUE(fs::is_regular_file(binary));
  EXPECT_EQ(::access(binary.c_str(), X_OK), 0);
  // The window's module, which the program loads from its own place.
  EXPECT_TRUE(fs::is_regular_file(prefix_ / CHORVOX_MODULE_DIR / "chorvox-sdl.so"));

  // The shipped data and their sources, byte for byte.
  const std::pair<fs::path, fs::path> copies[] = {
      {share / "chorvox/TIERE.DAT", run / "TIERE.DAT"},
      {share / "chorvox/CHORVOX.HLP", run / "CHORVOX.HLP"},
      {share / "chorvox/animals.csv", source / "data/animals.csv"},
      {share / "chorvox/help.txt", source / "data/help.txt"},
  };
  for (const auto& [installed, original] : copies) {
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(ReadFile(installed), ReadFile(original)) << installed;
  }

  const std::string desktop = ReadFile(share / "applications" / (app + ".desktop"));
  EXPECT_TRUE(Contains(desktop, "\nExec=chorvox window\n")) << desktop;
  EXPECT_TRUE(Contains(desktop, "\nIcon=" + app + "\n")) << desktop;

  // The metainfo's history: the newest release of debian/changelog, with its date.
  const std::string metainfo = ReadFile(share / "metainfo" / (app + ".metainfo.xml"));
  EXPECT_TRUE(Contains(metainfo, "<id>" + app + "</id>"));
  EXPECT_TRUE(Contains(metainfo, "<launchable type=\"desktop-id\">" + app + ".desktop<"));
  EXPECT_TRUE(Contains(metainfo, "<project_license>MIT</project_license>"));
  const std::string changelog = ReadFile(source / "debian/changelog");
  EXPECT_EQ(changelog.rfind("chorvox (" CHORVOX_VERSION ") ", 0), 0u);
  EXPECT_TRUE(Contains(metainfo, "<release version=\"" CHORVOX_VERSION "\" date=\"" +
                                     NewestReleaseDate(changelog) + "\"/>"))
      << metainfo;

  for (int size : IconSizes()) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = share / "icons/hicolor" / dir / "apps" / (app + ".png");
    EXPECT_EQ(PngSize(ReadFile(icon)), std::make_pair(uint32_t(size), uint32_t(size))) << icon;
  }
  const std::string svg = ReadFile(share / "icons/hicolor/scalable/apps" / (app + ".svg"));
  EXPECT_TRUE(Contains(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg;

  // The manual page, compressed, holds the hand-written sections with the real prefix and
  // every command's own help, without the argument parser's type names.
  const fs::path manPage = share / "man/man1/chorvox.1.gz";
  EXPECT_TRUE(CompressedReproducibly(manPage));
  const std::string man = Gunzip(manPage);
  EXPECT_TRUE(Contains(man, ".TH CHORVOX \"1\"")) << man.substr(0, 200);
  for (const char* part :
       {".SH DESCRIPTION", ".SH \"EXIT STATUS\"", ".SH FILES", ".SH ENVIRONMENT", ".SH AUTHOR",
        ".SH \"REPORTING BUGS\"", ".SH COPYRIGHT", ".SS \"chorvox window [OPTIONS]:\"",
        ".SS \"chorvox headless [OPTIONS]:\"", ".SS \"chorvox animals import [OPTIONS] csv:\"",
        ".SS \"chorvox sweep [OPTIONS]:\"", "\\fB\\-\\-workdir\\fR DIR\n",
        "\\fB\\-\\-steps\\fR STEPS\n", CHORVOX_DOC_DIR "/copyright"}) {
    EXPECT_TRUE(Contains(man, part)) << part;
  }
  for (const char* raw : {" TEXT", "INT:INT", " INT ", "REQUIRED", "PREFIX"}) {
    EXPECT_FALSE(Contains(man, raw)) << raw;
  }

  // The copyright file and the release history beside the user guide.
  const fs::path doc = share / "doc/chorvox";
  EXPECT_EQ(ReadFile(doc / "copyright"), ReadFile(source / "debian/copyright"));
  EXPECT_TRUE(CompressedReproducibly(doc / "changelog.gz"));
  EXPECT_EQ(Gunzip(doc / "changelog.gz"), changelog);

  // The user guide without the developers' part, and every image it shows beside it.
  const std::string guide = ReadFile(doc / "user-guide.md");
  EXPECT_TRUE(Contains(guide, "\n# User guide\n"));
  EXPECT_FALSE(Contains(guide, "# For developers"));
  // It starts with running the installed program, and says how to remove an installation.
  EXPECT_EQ(guide.find("\n## "), guide.find("\n## Starting CHORVOX\n"));
  EXPECT_TRUE(Contains(guide, "xargs rm -f < build/install_manifest.txt"));
  int images = 0;
  for (size_t at = guide.find("](images/"); at != std::string::npos;
       at = guide.find("](images/", at + 1)) {
    const std::string link = guide.substr(at + 2, guide.find(')', at) - at - 2);
    const std::string installed = ReadFile(doc / link);
    EXPECT_GT(PngSize(installed).first, 0u) << link;
    EXPECT_EQ(installed, ReadFile(fs::path(CHORVOX_SOURCE_DIR) / "docs" / link)) << link;
    ++images;
  }
  EXPECT_GT(images, 0);
  // The lesson sheets it links, beside it as well.
  int lessons = 0;
  for (size_t at = guide.find("](lessons/"); at != std::string::npos;
       at = guide.find("](lessons/", at + 1)) {
    const std::string link = guide.substr(at + 2, guide.find(')', at) - at - 2);
    if (link.back() == '/') {
      EXPECT_TRUE(fs::is_directory(doc / link)) << link;
      continue;
    }
    EXPECT_EQ(ReadFile(doc / link), ReadFile(fs::path(CHORVOX_SOURCE_DIR) / "docs" / link)) << link;
    EXPECT_FALSE(ReadFile(doc / link).empty()) << link;
    ++lessons;
  }
  EXPECT_GT(lessons, 0);
  EXPECT_FALSE(Contains(guide, "](docs/"));
}

// --- the copyright file ---

// The text of the first "License: NAME" field of a machine-readable copyright file that has
// one (a standalone paragraph or a Files paragraph), unfolded: continuation lines without their
// first space, "." as an empty line.
std::string LicenseText(const std::string& copyright, const std::string& name) {
  const std::string field = "\nLicense: " + name + "\n";
  for (size_t at = copyright.find(field); at != std::string::npos;
       at = copyright.find(field, at + 1)) {
    std::istringstream in(copyright.substr(at + field.size()));
    std::string text;
    for (std::string line; std::getline(in, line) && !line.empty() && line[0] == ' ';) {
      text += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    if (!text.empty()) return text;
  }
  return "no text of " + name;
}

TEST(CopyrightFile, QuotesTheFontLicencesVerbatim) {
  const std::string ours = ReadFile(fs::path(CHORVOX_SOURCE_DIR) / "debian/copyright");
  const fs::path hershey = "/usr/share/doc/hershey-fonts-data/copyright";
  const fs::path consoleFonts = "/usr/share/doc/console-setup-linux/copyright.fonts.gz";
  if (!fs::exists(hershey) || !fs::exists(consoleFonts)) {
    GTEST_SKIP() << "the font packages' copyright files are not installed here";
  }
  const std::string hersheyLicence = LicenseText(ReadFile(hershey), "hershey-license");
  EXPECT_TRUE(Contains(hersheyLicence, "The Hershey Fonts were originally created by Dr."));
  EXPECT_EQ(LicenseText(ours, "hershey-license"), hersheyLicence);

  // The notice of u_vga16.bdf, from its copyright line to the end of its last paragraph.
  const std::string fonts = Gunzip(consoleFonts);
  const size_t from = fonts.find("Copyright \u00a9 2000, 2001 by Dmitry Bolkhovityanov.");
  const std::string last = "from the Dmitry Bolkhovityanov.\n";
  const size_t to = fonts.find(last, from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(LicenseText(ours, "X11-u-vga16"), fonts.substr(from, to + last.size() - from));
}

// --- the installed program in a window ---

struct Child {
  pid_t pid = -1;
  fs::path err;
};

// Starts `argv` with `set` added to and `unset` taken from the environment; standard input
// is empty and standard error goes to `err`.
Child Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
            const std::vector<std::string>& unset, const fs::path& err,
            const fs::path& directory = {}) {
  Child child;
  child.err = err;
  child.pid = ::fork();
  if (child.pid == 0) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return child;
}

// Whether the process has a handler for `signal` (the signal mask in /proc, in hex).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
  }
  return false;
}

// Polls `done` every 50 ms for up to `seconds`; false when it never held.
bool Within(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The exit code, or -1 when the process was ended by a signal or did not end in time.
int WaitForExit(const Child& child, double seconds) {
  int status = 0;
  const bool ended = Within(seconds, [&] { return ::waitpid(child.pid, &status, WNOHANG) > 0; });
  if (!ended) {
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  bool At(int x, int y, uint8_t r, uint8_t g, uint8_t b) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] == r && p[1] == g && p[2] == b;
  }
};

// A BMP file as the dummy video driver saves its frames (24 or 32 bits, blue first); empty
// while the file is still being written.
Frame ReadBmp(const fs::path& path) {
  const std::string b = ReadFile(path);
  Frame f;
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0) return f;
  const auto le = [&](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t k = n; k-- > 0;) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
    return v;
  };
  const uint32_t offset = le(10, 4);
  const int width = static_cast<int>(le(18, 4));
  const int height = static_cast<int32_t>(le(22, 4));
  const int bytes = static_cast<int>(le(28, 2)) / 8;
  if (width <= 0 || height == 0 || (bytes != 3 && bytes != 4)) return f;
  const size_t stride = (static_cast<size_t>(width) * bytes + 3) / 4 * 4;
  const int rows = std::abs(height);
  if (b.size() < offset + stride * rows) return f;
  f.width = width;
  f.height = rows;
  f.rgb.resize(static_cast<size_t>(width) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    const size_t row = offset + stride * (height > 0 ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const size_t at = row + static_cast<size_t>(x) * bytes;
      uint8_t* out = &f.rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = static_cast<uint8_t>(b[at + 2]);
      out[1] = static_cast<uint8_t>(b[at + 1]);
      out[2] = static_cast<uint8_t>(b[at]);
    }
  }
  return f;
}

// The desktop on a 640 x 480 window: the grey title row, the red desktop and the cyan status
// row (the 25 text rows are stretched to 480 pixels), inside the grey main menu and the blue
// credits panel.
bool ShowsTheDesktop(const Frame& f) {
  if (f.width != 640 || f.height != 480) return false;
  return f.At(4, 9, 170, 170, 170) && f.At(4, 240, 170, 0, 0) && f.At(630, 240, 170, 0, 0) &&
         f.At(4, 470, 0, 170, 170) && f.At(84, 201, 170, 170, 170) && f.At(324, 201, 0, 0, 170);
}

bool AFrameShowsTheDesktop(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("SDL_window", 0) == 0 && ShowsTheDesktop(ReadBmp(e.path()))) return true;
  }
  return false;
}

TEST_F(InstallTest, WindowFillsANewDirectoryShowsTheDesktopAndEndsWhenClosed) {
  const fs::path work = root_ / "work/new";
  const fs::path share = prefix_ / "share/chorvox";
  const std::vector<std::string> command = {(prefix_ / "bin/chorvox").string(), "window",
                                            "--workdir", work.string()};
  // No display of the machine's, and a home of the test's own.
  const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME"};
  // SDL's own renderer into a plain framebuffer: no GL driver is loaded for the offscreen
  // window (its libraries leave allocations behind that the sanitizer build's leak check
  // reports at exit).
  std::map<std::string, std::string> env = {{"SDL_AUDIODRIVER", "dummy"},
                                            {"SDL_RENDER_DRIVER", "software"},
                                            {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                                            {"HOME", (root_ / "home").string()}};

  // First start, on the offscreen driver: the new directory is made and filled.
  env["SDL_VIDEODRIVER"] = "offscreen";
  Child first = Start(command, env, unset, root_ / "first.err");
  const auto filled = [&] {
    for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
      if (ReadFile(work / name) != ReadFile(share / name)) return false;
    }
    return true;
  };
  EXPECT_TRUE(Within(30, filled)) << ReadFile(first.err);
  // SDL turns SIGTERM into its quit event, as when the last window is closed, once its
  // video is up. The program's own handler, which removes unfinished outputs, is caught for
  // a moment at its start too, but the window command drops it before the directory is
  // filled, so only after the files are there does a handler mean SDL's.
  const bool up = Within(30, [&] { return Catches(first.pid, SIGTERM); });
  EXPECT_TRUE(up) << ReadFile(first.err);
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    EXPECT_EQ(ReadFile(work / name), ReadFile(share / name)) << name;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (up) ::kill(first.pid, SIGTERM);
  EXPECT_EQ(WaitForExit(first, 30), 0);
  EXPECT_EQ(ReadFile(first.err), "");

  // The user puts an animal file of their own there: three animals of the shipped ones.
  const std::string own = ReadFile(share / "TIERE.DAT").substr(0, 3 * 64);
  WriteFile(work / "TIERE.DAT", own);

  // Second start, on the dummy driver, which saves each frame it shows as a BMP file in the
  // working directory: the desktop shows, and the user's file stays as it is.
  env["SDL_VIDEODRIVER"] = "dummy";
  env["SDL_VIDEO_DUMMY_SAVE_FRAMES"] = "1";
  Child second = Start(command, env, unset, root_ / "second.err");
  const bool desktop = Within(30, [&] { return AFrameShowsTheDesktop(work); });
  EXPECT_TRUE(desktop) << ReadFile(second.err);
  EXPECT_TRUE(Catches(second.pid, SIGTERM));
  ::kill(second.pid, SIGTERM);
  EXPECT_EQ(WaitForExit(second, 30), 0);
  EXPECT_EQ(ReadFile(second.err), "");
  EXPECT_TRUE(ReadFile(work / "TIERE.DAT") == own) << "the user's TIERE.DAT was changed";
  EXPECT_EQ(ReadFile(work / "CHORVOX.HLP"), ReadFile(share / "CHORVOX.HLP"));
  EXPECT_FALSE(fs::exists(root_ / "home/.local/share/chorvox"));

  // Started without arguments in that directory, the program ends on SIGTERM as `window`
  // does, like Quit.
  for (const auto& e : fs::directory_iterator(work)) {
    if (e.path().filename().string().rfind("SDL_window", 0) == 0) fs::remove(e.path());
  }
  Child bare = Start({(prefix_ / "bin/chorvox").string()}, env, unset, root_ / "bare.err", work);
  EXPECT_TRUE(Within(30, [&] { return AFrameShowsTheDesktop(work); })) << ReadFile(bare.err);
  EXPECT_TRUE(Catches(bare.pid, SIGTERM));
  ::kill(bare.pid, SIGTERM);
  EXPECT_EQ(WaitForExit(bare, 30), 0);
  EXPECT_EQ(ReadFile(bare.err), "");
  EXPECT_FALSE(fs::exists(root_ / "home/.local/share/chorvox"));
}

TEST_F(InstallTest, MovedPrefixStillFindsItsFiles) {
  // Installed once, then moved as a whole: the binary finds share/chorvox from its own place.
  const fs::path moved = root_ / "moved";
  fs::rename(prefix_, moved);
  const fs::path home = root_ / "home";
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u "
      "XDG_DATA_HOME HOME='" +
      home.string() + "' '" + (moved / "bin/chorvox").string() +
      "' window </dev/null >/dev/null 2>&1";
  // Without a display the window does not open, but the per-user directory is filled first.
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  for (const char* name : {"TIERE.DAT", "CHORVOX.HLP"}) {
    EXPECT_EQ(ReadFile(home / ".local/share/chorvox" / name),
              ReadFile(moved / "share/chorvox" / name))
        << name;
  }
}

}  // namespace
}  // namespace chorvox
