// SPDX-License-Identifier: MIT
// chorvox: without arguments the interactive program in a desktop window, in the working
// directory (or the per-user one); with a subcommand one of the batch tools or the window in
// its own directory.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/output_file.h"
#include "platform/outside_text.h"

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

namespace {

// The version and the credits: where the glyphs and the libraries built in come from, under
// which licences.
constexpr const char* kVersionText =
    "chorvox " CHORVOX_VERSION
    "\n"
    "Copyright (C) 2026 the CHORVOX developers.\n"
    "MIT (Expat) licence; the notices of all it holds: " CHORVOX_COPYRIGHT_FILE
    ".\n"
    "Text screen and 8x8 glyphs: the VGA console fonts of console-setup (u_vga16 by Dmitry\n"
    "Bolkhovityanov, X11 licence; the 8x8 font public domain).\n"
    "Stroked glyphs: the Hershey fonts, originally created by Dr. A. V. Hershey while working\n"
    "at the U. S. National Bureau of Standards, in the data format originally created by\n"
    "James Hurt, Cognition, Inc.\n"
    "Built with nlohmann-json (MIT), CLI11 (BSD-3-Clause) and Eigen (MPL-2.0); linked with\n"
    "SDL 2 (zlib), libpng (libpng), NLopt (MIT), libsndfile (LGPL-2.1+) and zlib (zlib).";

}  // namespace

int main(int argc, char** argv) {
  chorvox::cli::UseCheckedStandardOutput();
  // Without arguments the window, which SIGTERM ends like Quit.
  if (argc <= 1)
    return chorvox::cli::CloseStandardOutput(chorvox::cli::RunProgramInStartDirectory());
  // An interrupted batch command leaves no temporary behind (`window` undoes this).
  chorvox::RemoveTemporariesOnSignals();
  CLI::App app{"CHORVOX: two coupled calling animals", "chorvox"};
  app.set_version_flag("--version", kVersionText);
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
    std::cerr << "chorvox: unknown subcommand " << chorvox::cli::Quoted(first) << " (see --help)\n";
    return chorvox::cli::kUsageExit;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help
    if (e.get_exit_code() == 0) return chorvox::cli::CloseStandardOutput(app.exit(e));
    // A command-line mistake is one line, like every other bad argument.
    std::cerr << "chorvox: " << chorvox::Printable(e.what()) << " (see --help)\n";
    return chorvox::cli::kUsageExit;
  }
  return chorvox::cli::CloseStandardOutput(exitCode);
}
