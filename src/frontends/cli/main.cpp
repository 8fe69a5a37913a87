// SPDX-License-Identifier: MIT
// chorvox: without arguments the interactive program in a desktop window, in the working
// directory; with a subcommand one of the batch tools or the window in its own directory.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"

#if defined(__SANITIZE_ADDRESS__)
// The system's D-Bus library keeps a small allocation for the life of the process when the
// window layer looks for a display and finds none; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
// The window's graphics driver modules keep allocations in their own globals until the process
// ends; unloading a module when SDL quits would make them look leaked. In sanitizer builds the
// modules stay loaded, so the leak check sees those globals.
extern "C" int dlclose(void*) {
  return 0;
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
  if (argc <= 1) return chorvox::cli::RunProgramInWindow();
  chorvox::cli::UseCheckedStandardOutput();
  CLI::App app{"CHORVOX: two coupled calling animals", "chorvox"};
  app.set_version_flag("--version", "chorvox " CHORVOX_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;
  chorvox::cli::RegisterWindowCommand(app, exitCode);
  chorvox::cli::RegisterHeadlessCommand(app, exitCode);
  chorvox::cli::RegisterAnimalsCommand(app, exitCode);
  chorvox::cli::RegisterAnalyzeCommands(app, exitCode);
  chorvox::cli::RegisterRenderCommand(app, exitCode);
  chorvox::cli::RegisterSimulateCommand(app, exitCode);
  chorvox::cli::RegisterHelpfileCommand(app, exitCode);
  chorvox::cli::RegisterCallsCommand(app, exitCode);
  chorvox::cli::RegisterPlaybackCommand(app, exitCode);
  chorvox::cli::RegisterChorusCommand(app, exitCode);
  // A first word that names no subcommand: say so, rather than that a subcommand is missing.
  const std::string first = argv[1];
  if (!first.empty() && first[0] != '-' &&
      app.get_subcommands([&](CLI::App* s) { return s->check_name(first); }).empty()) {
    std::cerr << "chorvox: unknown subcommand '" << first << "' (see --help)\n";
    return chorvox::cli::kUsageExit;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help
    if (e.get_exit_code() == 0) return chorvox::cli::CloseStandardOutput(app.exit(e));
    // A command-line mistake is one line, like every other bad argument.
    std::cerr << "chorvox: " << e.what() << " (see --help)\n";
    return chorvox::cli::kUsageExit;
  }
  return chorvox::cli::CloseStandardOutput(exitCode);
}
