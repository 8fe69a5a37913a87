#include "cli/commands.h"

namespace chorvox::cli {

void RegisterHeadlessCommand(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
