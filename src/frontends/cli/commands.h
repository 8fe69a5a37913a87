// SPDX-License-Identifier: MIT
#pragma once
// The batch commands. Each Register function adds one subcommand to the command line;
// the subcommand's callback sets `exitCode`.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>

#include "frontends/cli/args.h"

namespace chorvox::cli {

void RegisterHeadlessCommand(CLI::App& app, int& exitCode);
void RegisterAnimalsCommand(CLI::App& app, int& exitCode);
void RegisterAnalyzeCommands(CLI::App& app, int& exitCode);  // analyze, sweep, range
void RegisterRenderCommand(CLI::App& app, int& exitCode);
void RegisterSimulateCommand(CLI::App& app, int& exitCode);
void RegisterHelpfileCommand(CLI::App& app, int& exitCode);
// Recordings: calls detect, playback table, chorus compare.
void RegisterCallsCommand(CLI::App& app, int& exitCode);
void RegisterPlaybackCommand(CLI::App& app, int& exitCode);
void RegisterChorusCommand(CLI::App& app, int& exitCode);

// The interactive program in the desktop window, in the working directory; without a display
// says so and returns 1. The window is the module beside this binary (or installed with it),
// or `module`; without it, says so in one line and returns the error number.
int RunProgramInWindow();
int RunProgramInWindow(const std::filesystem::path& module);
// `chorvox window`: the same in the per-user directory or --workdir, filled on first use.
void RegisterWindowCommand(CLI::App& app, int& exitCode);
// `chorvox` without arguments: the window in the working directory, or in the per-user one
// (saying so) when the working directory holds neither TIERE.DAT nor CHORVOX.HLP. Either is
// checked first, and refused with one line and the error's number when the program could not
// read its files or write its temporary files there.
int RunProgramInStartDirectory();

// Exit code for command-line mistakes and invalid arguments.
constexpr int kUsageExit = 2;

// Runs one command body: turns UsageError (and a computation's std::invalid_argument) into
// exit 2, IoError into its error number, any other exception into one line and a non-zero
// code; then checks that what it printed reached standard output.
int RunGuarded(const std::function<int()>& body);

// The last thing before the program ends: standard output flushed and closed, a failure
// reported in one line; returns `code`, or the error number when it was 0.
int CloseStandardOutput(int code);

}  // namespace chorvox::cli
