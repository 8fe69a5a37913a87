#include "cli/commands.h"

namespace chorvox::cli {

void RegisterHelpfileCommand(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
