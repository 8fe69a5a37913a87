#pragma once
// The batch commands. Each Register function adds one subcommand to the command line;
// the subcommand's callback sets `exitCode`.
#include <CLI/CLI.hpp>
#include <functional>
#include <stdexcept>

namespace chorvox::cli {

void RegisterHeadlessCommand(CLI::App& app, int& exitCode);
void RegisterAnimalsCommand(CLI::App& app, int& exitCode);
void RegisterAnalyzeCommands(CLI::App& app, int& exitCode);  // analyze, sweep, range
void RegisterRenderCommand(CLI::App& app, int& exitCode);
void RegisterSimulateCommand(CLI::App& app, int& exitCode);
void RegisterHelpfileCommand(CLI::App& app, int& exitCode);

// Exit code for command-line mistakes and invalid arguments.
constexpr int kUsageExit = 2;

// Thrown by a command for a bad argument; the message is printed as one line on stderr.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs one command body: turns UsageError into exit 2 and IoError into its error number,
// each with one line on standard error.
int RunGuarded(const std::function<int()>& body);

}  // namespace chorvox::cli
