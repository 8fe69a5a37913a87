// SPDX-License-Identifier: MIT
#pragma once
// The directory the window program works in: the per-user one or one named on the command
// line, created on first use and given the shipped animal and help files that it lacks; an
// earlier version's shipped file that its user never changed is brought up to date; and before
// the program starts, the directory is checked for what the program will need of it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace chorvox::cli {

// The files the program reads from its working directory, as shipped.
inline constexpr const char* kShippedFiles[] = {"TIERE.DAT", "CHORVOX.HLP"};
// The files the program writes there, and never deletes.
inline constexpr const char* kTemporaryFiles[] = {"SCHIRM.TMP", "HSCHIRM.TMP", "HILFE.TMP"};

// Whether `bytes` are exactly a `name` (TIERE.DAT or CHORVOX.HLP) that some version of the
// program shipped (data/shipped-files.sha256, built in).
bool IsShippedFile(const std::string& name, std::string_view bytes);

// $XDG_DATA_HOME/chorvox when that is an absolute path, else HOME/.local/share/chorvox;
// empty when neither is an absolute path.
std::filesystem::path UserWorkDir(const char* xdgDataHome, const char* home);
// The same from this process's environment, with the password file's home directory when
// HOME is unset. Throws UsageError when there is no home directory either.
std::filesystem::path UserWorkDir();

// The folder of the shipped files for the binary at `binary`: `fromBinDir` (relative to the
// binary's folder, as installed) when it holds TIERE.DAT, else run/ beside a binary that is
// still in its build folder; empty when neither does.
std::filesystem::path ShippedDataDir(const std::filesystem::path& binary,
                                     const std::filesystem::path& fromBinDir);
// The same for this process's own binary and the installed layout.
std::filesystem::path ShippedDataDir();

enum class WorkDirKind {
  kPerUser,  // the program's own directory: filled whatever else it holds
  kGiven,    // named by the user: filled when new, empty or already a working directory
};

// Creates `dir` (with its missing parents) if need be, copies into it each shipped file it
// lacks, and makes it the working directory; returns the names copied. Nothing that stands in
// `dir` under a shipped file's name is replaced or followed, whatever it is. A directory that
// lacks files but is not ours to fill is refused with UsageError: one of another user, one
// every user may write to, or (kGiven) one that holds other files but none of the program's.
// A failed file operation throws IoError.
std::vector<std::string> EnterWorkDir(const std::filesystem::path& dir,
                                      const std::filesystem::path& shipped, WorkDirKind kind);

// Whether the working directory holds neither of the shipped files' names.
bool HoldsNoShippedFile();

// In the working directory: each shipped file that is byte for byte one an earlier version
// shipped (so its user never changed it) is replaced by the one in `shipped`, through the
// output writer; returns the names replaced. Only regular files of this user, in a directory
// of this user that not every user may write to, are considered; links are not followed.
// Throws IoError when a replacement fails or another run holds the directory.
std::vector<std::string> ReplaceEarlierShippedFiles(const std::filesystem::path& shipped);

// Refuses the working directory (IoError naming the file as `shown` / name) unless the program
// can read both shipped files and write each of its temporary files there, so that it does
// not end at the first analysis or help key instead. Temporary files it had to create for the
// check are removed again.
void CheckWorkDir(const std::filesystem::path& shown);

}  // namespace chorvox::cli
