#include "cli/commands.h"

namespace chorvox::cli {

void RegisterAnimalsCommand(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
