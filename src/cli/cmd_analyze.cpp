#include "cli/commands.h"

namespace chorvox::cli {

void RegisterAnalyzeCommands(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
