#include "cli/commands.h"

namespace chorvox::cli {

void RegisterRenderCommand(CLI::App& /*app*/, int& /*exitCode*/) {}

}  // namespace chorvox::cli
