#include "cli/commands.h"

namespace chorvox::cli {

void RegisterSimulateCommand(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
