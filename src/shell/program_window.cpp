#include "shell/program.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
int RunProgramInWindow() { return 1; }
}  // namespace chorvox
