// SPDX-License-Identifier: MIT
#pragma once
// The directory `chorvox window` works in: the per-user one or one named on the command line,
// created on first use and given the shipped animal and help files that it lacks.
#include <filesystem>
#include <string>
#include <vector>

namespace chorvox::cli {

// The files the program reads from its working directory, as shipped.
inline constexpr const char* kShippedFiles[] = {"TIERE.DAT", "CHORVOX.HLP"};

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

}  // namespace chorvox::cli
