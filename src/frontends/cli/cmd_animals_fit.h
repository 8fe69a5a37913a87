// SPDX-License-Identifier: MIT
#pragma once
// `chorvox animals fit`: an animal's response curves fitted to playback data.
#include <CLI/CLI.hpp>

namespace chorvox::cli {

// Adds "fit" to the `animals` subcommand.
void RegisterAnimalsFitCommand(CLI::App& animals, int& exitCode);

}  // namespace chorvox::cli
